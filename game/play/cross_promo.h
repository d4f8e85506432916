// The store pages of the cross-promotion buttons 2..7, from the
// "crossPromo" table of content/config.json (buttons 6 and 7 open the same
// page).
#pragma once

#include <string>

namespace rf::game {

// The address of cross-promotion button `button` (2..7); empty when the
// configuration has none (the reason is logged once).
std::string crossPromoAddress(int button);

}  // namespace rf::game
