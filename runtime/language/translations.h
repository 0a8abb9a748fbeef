#pragma once
// The program's catalogues of translations, compiled into it from translations/*.ts, and the
// toolkit's own for its stock texts. Made first thing in main, before any thread and before the
// command line is read, so that --help and mistakes are in the user's language too. Qt Core
// only: no screen.
#include "runtime/language/language.h"
#include "runtime/language/text.h"

#include <memory>
#include <string>
#include <vector>

namespace hc {

class Translations final : public Catalogue {
public:
    // Chooses the catalogue for `locale` (chooseCatalogue) among the program's, loads it with the
    // toolkit's of the same language and puts both in use for translated() until destroyed.
    // A catalogue that does not load leaves the texts as written, with a warning.
    explicit Translations(const LocaleSettings& locale);
    ~Translations() override;
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The catalogues the program carries, by name ("en", "zh_CN").
    static std::vector<std::string> available();

    // The catalogue in use; empty for none.
    const std::string& catalogue() const;

    // Gives the application (which must exist by now) the toolkit's catalogue for the texts it
    // draws itself. With none of ours in use it is the Chinese one, as the window speaks.
    void installToolkitCatalogue();

    // Ours first, then the toolkit's: the command line's parser is the toolkit's, and its texts
    // are read before there is an application to translate them.
    std::string find(const SourceText& source) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hc
