#pragma once

namespace tarvik::editors {

// Registers the scheduler editors with the framework's opener.
void RegisterSchedulerWindows();

}  // namespace tarvik::editors
