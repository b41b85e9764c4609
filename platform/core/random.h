#pragma once
// The run-time pseudo-random generator: a 32-bit linear congruential
// generator whose state callers may save and restore.

#include <QtGlobal>

quint32& RandSeed();
// Advances the state and returns a value in 0 .. range-1 (the top bits of the state).
int Random(int range);
// Advances the state and returns a value in [0, 1).
double RandomFloat();
// Seeds the generator from the clock.
void Randomize();
