#pragma once

#include <chrono>

class QScrollArea;
class QVariantAnimation;
class QWidget;

// Scrolls the nearest scroll area holding child until the child is in view, as little as that
// takes (the child's top first when it is taller than the view), easing in and out over the
// duration. A new call for the same area ends the one before. Gives the running animation, or
// null when nothing had to move or the move was instant (no area, hidden, fades instant).
QVariantAnimation *scrollIntoView(QWidget *child, std::chrono::milliseconds duration);
