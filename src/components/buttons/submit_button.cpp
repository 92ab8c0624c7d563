/*
 * Hands the submit border width to the outlined button and attaches a delayed entry fade.
 */
#include "components/buttons/submit_button.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_style.h"

SubmitButton::SubmitButton(const QString &label, QWidget *parent)
    : OutlinedButton(label, style::size::submitBorder, parent)
{
    setFade(new EntryFade(this, style::duration::submitDelay));
}
