#pragma once
// Arithmetic shared by the power operator of the formula language and its
// POWER and INTPOWER functions.

// Base to a whole Exponent by repeated squaring (the reciprocal for a
// negative one); 0 to the power 0 is 1.
long double IntPowerOf(long double Base, long double Exponent);

// The general power: a whole exponent multiplies, any other goes through
// the logarithm, so a negative base with a fractional exponent is invalid.
long double GeneralPower(long double Base, long double Exponent);
