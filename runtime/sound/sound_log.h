#pragma once
// The sound layer's warnings: one line per failed sound-server operation, naming the operation,
// the device and the server's own error text, in the logging category "hc.sound". Off by
// default; QT_LOGGING_RULES="hc.*=true" switches them on, for a user to send with a report.
// Safe from any thread, the mainloop thread with its lock held included.
#include <string_view>

struct pa_context;

namespace hc {

// "<operation> (device \"<name>\"): <error>"; an empty device is left out.
void warnSound(std::string_view operation, std::string_view device, std::string_view error);
// The same, with the server's text for the last error on `context`.
void warnSound(std::string_view operation, std::string_view device, pa_context* context);
// Things worth knowing that are not failures (a stream the server ended because its device went
// away): at the info level of the same category.
void noteSound(std::string_view what, std::string_view device);

} // namespace hc
