#pragma once

struct Report;

// Progress, ads, analytics and downloads as the report shows them.
void fillSceneReport(Report& report);
