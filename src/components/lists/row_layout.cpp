#include "components/lists/row_layout.h"

const HitArea *RowLayout::hitAreaAt(QPoint point) const
{
    // The last one drawn is on top.
    for (auto area = hitAreas.rbegin(); area != hitAreas.rend(); ++area) {
        if (area->rect.contains(point))
            return &*area;
    }
    return nullptr;
}
