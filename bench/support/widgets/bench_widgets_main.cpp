// The main of the benchmarks that lay out and paint widgets: the same run as bench_main.cpp
// with a QApplication, offscreen unless the environment names a platform (the painting is the
// same raster work either way).

#include "support/ratio_reporter.h"

#include <QApplication>

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
