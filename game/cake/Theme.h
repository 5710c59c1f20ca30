#pragma once

// The colour theme drawn for each level.
enum class Theme { RED = 0, GREEN = 1, BLUE = 2, YELLOW = 3 };

// Implemented by whatever carries a level's theme (the phase manager).
class IThemeScript {
public:
    virtual ~IThemeScript() = default;
    virtual Theme GetTheme() const = 0;
    virtual void SetTheme(Theme theme) = 0;
};
