#pragma once

#include "components/buttons/segmented_control.h"
#include "models/enums.h"

// All, created or joined: the segment of the type the holder shows. Choosing one says which.
class MatchesFilterBar : public SegmentedControl
{
    Q_OBJECT

public:
    explicit MatchesFilterBar(QWidget *parent = nullptr);

    void setType(MatchesFilterType type);
    MatchesFilterType type() const;
    void retranslate();

signals:
    void chosen(MatchesFilterType type);
};
