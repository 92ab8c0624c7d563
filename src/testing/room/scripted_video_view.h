#pragma once

#include <QWidget>

// The scripted room's video: colour bars with a label, fitted 16:9 into the widget.
class ScriptedVideoView final : public QWidget
{
    Q_OBJECT

public:
    explicit ScriptedVideoView(QString label, QWidget *parent = nullptr);

    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
