#pragma once

#include <QString>

// Small bitmaps of every kind the reader knows, good and broken, as files in
// `directory`: where fuzzing the reader starts from.
void writeDibSeeds(const QString& directory);
