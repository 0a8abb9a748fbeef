#pragma once
// Texts the user reads, marked for translation, and the one function that gives them in the
// user's language. Pure: no Qt here, so every layer, the pure libraries included, marks and
// translates its texts the same way, and tests that link no Qt see the source texts.
//
// Marking: HC_TR_NOOP(context, text) is a SourceText, for tables and constants; HC_TR(context,
// text) is its translation at once, as a std::string. The build's translation tools (lupdate)
// find both by name as aliases of the toolkit's own QT_TRANSLATE_NOOP, so only string literals
// may stand in them. A comment line starting with "//:" right above a marked text reaches the
// translator. Texts with numbers or names in them mark the whole sentence with %1, %2 ... where
// the values go (withArgs), so that a language may put them elsewhere.
//
// The catalogue in use is chosen once, at start-up, before any other thread runs
// (runtime/language/translations.h); translating is then safe from any thread.
#include <initializer_list>
#include <string>
#include <string_view>

namespace hc {

// A text as written in the code, with the context that tells it apart from the same words used
// elsewhere. From a bare literal the context is empty and the text is never translated (names,
// texts of tests).
struct SourceText {
    const char* context = "";
    const char* text = "";

    constexpr SourceText() = default;
    constexpr SourceText(const char* contextOfText, const char* sourceText)
        : context(contextOfText), text(sourceText) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a plain literal is an untranslated text
    constexpr SourceText(const char* sourceText) : text(sourceText) {}

    std::string_view view() const { return text; }
};

#define HC_TR_NOOP(context, text) (::hc::SourceText{context, text})
#define HC_TR(context, text) (::hc::translated(::hc::SourceText{context, text}))

// Where translations come from: the catalogue of one language.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // The translation of `source`; empty when the catalogue has none.
    virtual std::string find(const SourceText& source) const = 0;
};

// Makes `catalogue` the one translated() reads, or none (nullptr: every text as written). Call
// before any thread that translates starts, and keep the catalogue alive until they have ended.
void useCatalogue(const Catalogue* catalogue);

// `source` in the language of the catalogue in use; the text as written when there is none or
// it has no translation.
std::string translated(const SourceText& source);

// `pattern` with %1 ... %9 replaced by the arguments in order; a marker without an argument stays
// as it is, and no argument is read again as a marker.
std::string withArgs(std::string_view pattern, std::initializer_list<std::string_view> args);

} // namespace hc
