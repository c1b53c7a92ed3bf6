#pragma once

#include <QString>
#include <QStringList>

namespace korv {

// The page for a help request. `override`, when nonzero, stands in for `id` once and is cleared.
// `memory` is the id of the previous request when it was for the editor (924) or the image preview
// (931), so that the generic id 100 shows that page again; every request replaces it.
QString HelpPageFor(int id, int &override, int &memory);

// The page of an id without the generic-id rule: the fixed table, then the companion dialogs' own
// table, else the welcome page.
QString HelpPageOf(int id);

inline constexpr char kHelpWelcomePage[] = "users-guide_welcome.htm";
inline constexpr char kHelpIndexPage[] = "index.htm";

} // namespace korv
