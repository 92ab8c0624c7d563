#pragma once

#include <QWidget>

// The ring of a running upload: a track, an arc filled to the percentage sent
// and the percentage in its middle.
class UploadProgressRing : public QWidget
{
    Q_OBJECT

public:
    explicit UploadProgressRing(QWidget *parent = nullptr);

    void setValue(int percent);
    int value() const { return m_value; }
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
};
