#pragma once

namespace korv::cmd {

// Command numbers of the commands built so far.
enum : int {
    AppExit = 57665,          // "E&xit\tAlt+F4"
    ImportSettings = 38604,   // "I&mport Settings..."
    ExportSettings = 38605,   // "E&xport Settings..."
    UnhideMessages = 32866,   // "Un&hide messages..."
    TrayRestore = 59395,
};

} // namespace korv::cmd
