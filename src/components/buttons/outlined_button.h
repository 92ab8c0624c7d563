#pragma once

#include <QAbstractButton>

#include <functional>

class EntryFade;
class SpinnerClock;
class QVariantAnimation;

// The full-width action button of the forms: 55 high, transparent, a blue
// border while it has an action, the label in white. It runs onPressed when
// clicked; without one it is disabled and has no border. While loading it is
// disabled and shows a white spinner in place of the label.
class OutlinedButton : public QAbstractButton
{
    Q_OBJECT

public:
    OutlinedButton(const QString &label, int borderWidth, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setOnPressed(std::function<void()> onPressed);
    bool hasAction() const { return bool(m_onPressed); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void setLoadingState(bool loading);
    bool loadingState() const { return m_loading; }
    void setFade(EntryFade *fade);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateEnabled();
    void animateHover(qreal to);

    std::function<void()> m_onPressed;
    int m_borderWidth;
    bool m_loading = false;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
    SpinnerClock *m_spinner;
    EntryFade *m_fade = nullptr;
};
