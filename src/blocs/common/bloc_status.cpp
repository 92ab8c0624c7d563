/*
 * Turns a list status into fixed text for logging.
 */
#include "blocs/common/bloc_status.h"

QString blocStatusText(BlocStatus status)
{
    switch (status) {
    case BlocStatus::initial: return QStringLiteral("BlocStatus.initial");
    case BlocStatus::success: return QStringLiteral("BlocStatus.success");
    case BlocStatus::failure: return QStringLiteral("BlocStatus.failure");
    }
    // Only a value outside the enum gets here.
    return QStringLiteral("BlocStatus.initial");
}
