#pragma once
// What a run without a window needs of the toolkit: its core application object (its event
// dispatcher, the program's name for settings and logging), and no screen. Made for the length
// of a command-line run that ends without a window.
#include <memory>

class QCoreApplication;

namespace hc {

class HeadlessRun {
public:
    // `argc` and `argv` must outlive the object, as the toolkit keeps them.
    HeadlessRun(int& argc, char** argv);
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

private:
    std::unique_ptr<QCoreApplication> application_;
};

} // namespace hc
