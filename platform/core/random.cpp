/*
 * Keeps one shared 32-bit state that Random, RandomFloat and Randomize all read or replace through
 * RandSeed.
 */
#include "platform/core/random.h"

#include <QDateTime>

quint32& RandSeed() {
  static quint32 seed = 0;
  return seed;
}

static quint32 NextState() {
  RandSeed() = RandSeed() * 134775813u + 1u;
  return RandSeed();
}

int Random(int range) {
  // A non-positive range returns 0 and leaves the state unchanged.
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<quint64>(NextState()) * static_cast<quint32>(range)) >> 32);
}

double RandomFloat() { return NextState() / 4294967296.0; }

void Randomize() { RandSeed() = static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()); }
