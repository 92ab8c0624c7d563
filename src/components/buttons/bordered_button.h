#pragma once

#include "components/buttons/outlined_button.h"

// The outlined button with a border of width 5, always showing its label.
class BorderedButton : public OutlinedButton
{
    Q_OBJECT

public:
    explicit BorderedButton(const QString &label = {}, QWidget *parent = nullptr);
};
