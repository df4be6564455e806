/*
 * Defines the states shared by filters and graph, with fixed names for display and "?" for other
 * values.
 */
#pragma once

namespace media {

enum class FilterState { Stopped, Paused, Running };

inline const char* filterStateName(FilterState state)
{
    switch (state) {
    case FilterState::Stopped:
        return "Stopped";
    case FilterState::Paused:
        return "Paused";
    case FilterState::Running:
        return "Running";
    }
    return "?";
}

} // namespace media
