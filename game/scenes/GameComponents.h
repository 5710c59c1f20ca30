#pragma once

// Registers every component and settings type that templates and copies can name. Safe to call again.
void registerGameComponents();
