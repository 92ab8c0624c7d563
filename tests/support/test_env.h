#pragma once

#include <QString>

// Facts about the tree the tests run from, handed in by CTest.
namespace testenv {

// Root of the source tree (TERVALIN_SOURCE_DIR), for fixtures kept beside the tests.
QString sourceDir();

// Path of a file under tests/, e.g. fixture("models/match.json").
QString fixture(const QString &relativePath);

} // namespace testenv
