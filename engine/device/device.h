// Device services: internet reachability, opening an address in the
// browser or store, quitting the application.
//
// Reachability is whatever the device is told (reachable unless --offline or
// the automation command `network offline`), so every offline path can be
// shown on desktop. Addresses open only when their scheme is http or https;
// they are handed to the system's opener as one argument, without a shell.
// Headless runs never start a browser: they log the address instead.
#pragma once

#include <string>
#include <vector>

namespace rf::device {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

Reachability internetReachability();
void setInternetReachable(bool reachable);

// True when `url` is an http or https address without spaces or control
// characters.
bool isSafeAddress(const std::string& url);
// Opens an address; false (and an error in the log) when it is refused.
bool openURL(const std::string& url);
// Addresses opened so far in this run (tests look at them).
const std::vector<std::string>& openedAddresses();
// Whether openURL starts the system's opener (off in headless runs).
void setLaunchBrowser(bool launch);

// Flushes the stored settings and ends the main loop after this frame.
void quit();

}  // namespace rf::device
