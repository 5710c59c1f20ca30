#pragma once

// Makes every component and settings type of the cake and its decoration known to templates and data
// files under its type name. Safe to call again.
void registerCakeTypes();
