#pragma once

// Starts loading, on a thread of its own, the libraries that the first page waits for on the UI
// thread otherwise: the keyring's client library (the token read decides the first page) and
// the font configuration (the first text laid out). Returns at once; the UI thread later finds
// them loaded. Nothing depends on it having run.
void preloadStartupLibraries();
