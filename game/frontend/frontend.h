// Registration of the front end's components: the splash, the menu and its
// panels, the loading screens and the Android preferences bridge.
#pragma once

namespace rf::game {

// Registers every front-end component with its named methods (for button
// bindings, delayed calls and the automation command `call`) and reads
// content/config.json. Safe to call more than once.
void registerFrontendComponents();

}  // namespace rf::game
