/*
 * Gives OutlinedButton the border width from the style sizes and adds no behaviour of its own.
 */
#include "components/buttons/bordered_button.h"

#include "components/style/app_style.h"

BorderedButton::BorderedButton(const QString &label, QWidget *parent)
    : OutlinedButton(label, style::size::borderedButtonBorder, parent)
{
}
