#pragma once

#include "components/buttons/outlined_button.h"

// The forms' submit button: the outlined button with a busy state, fading in
// after 400 ms.
class SubmitButton : public OutlinedButton
{
    Q_OBJECT

public:
    explicit SubmitButton(const QString &label = {}, QWidget *parent = nullptr);

    void setLoading(bool loading) { setLoadingState(loading); }
    bool loading() const { return loadingState(); }
};
