#pragma once

class AppLogger;

// Main's own logger: start-up and the single-instance guard log through it, and only its
// lines reach the error reporter.
AppLogger &mainLogger();
