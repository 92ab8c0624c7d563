#pragma once

#include "i18n/text_catalog.h"

#include <functional>

class QObject;

// The current language's texts, for widgets: read at each use.
const TextCatalog &appTexts();

// Runs retranslate whenever the interface language really changes, for as
// long as owner lives. Pages and widgets keep one retranslate() each.
void followLanguage(QObject *owner, std::function<void()> retranslate);
