/*
 * Owns the toolkit's core application object for a windowless run; it is destroyed with this
 * object.
 */
#include "runtime/files/headless_run.h"

#include <QCoreApplication>

namespace hc {

HeadlessRun::HeadlessRun(int& argc, char** argv)
    : application_(std::make_unique<QCoreApplication>(argc, argv)) {}

HeadlessRun::~HeadlessRun() = default;

} // namespace hc
