#pragma once

// Makes the drips, peel, gesture, sound and small behaviour components known to templates by their
// type names. Safe to call again.
void registerEffectComponents();
