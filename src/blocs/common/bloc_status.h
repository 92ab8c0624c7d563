#pragma once

#include <QString>

// Status of every list state: initial until its first page arrives, success once one has,
// failure when its last load failed.
enum class BlocStatus { initial, success, failure };

// "BlocStatus." followed by the value's name.
QString blocStatusText(BlocStatus status);
