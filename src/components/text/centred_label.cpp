/*
 * Builds a wrapping label that shows markup in its message literally, as plain text; a non-null
 * parent owns it, otherwise the caller does.
 */
#include "components/text/centred_label.h"

#include "components/style/app_style.h"

#include <QLabel>

QLabel *centredLabel(const QString &objectName, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::bodyFont(pixelSize));
    label->setStyleSheet(QStringLiteral("color: white"));
    return label;
}
