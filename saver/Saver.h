#pragma once
// The saver run's procedures: set-up, animation, message and colour cycling. They work on
// ctx.settings and ctx.state and on the controls of the saver form (frmSaver).
#include <cstdint>

namespace vexa {
struct Context;
struct SaverState;
}  // namespace vexa

namespace vexa::saver {

// Reads the fourteen saver entries of the store into ctx.settings; settingsLoaded tells whether
// every one was read. Entries read before a failure keep their new values.
void LoadSaverSettings(Context& ctx);

// Sets up one saver run: settings, the messages (the user's or the theme's), message 1, first
// colour, delay, motion, size, resolution, placing of the text control, timers. Afterwards only
// ctx.state.aborted matters to the caller.
void StartSaverRun(Context& ctx);

// Sizes the text control to sizeFraction of the screen (the primary monitor) and centres it on
// that monitor; aborted on failure. Also run again when the monitors change during the run.
void PlaceTextControl(Context& ctx);

// The nearest Depth the text comes to in a run of any effect: one step beyond the nearest bound
// of the effects, or of the bounds in state, which an effect the table does not have keeps.
double NearestSwingDepth(const SaverState& state);

// One frame: turns the enabled axes and moves Depth between the zoom bounds; aborted on failure.
void AnimateStep(Context& ctx);

// Sets the frame delay for the reduced-speed period of the time of day.
void CheckReduceWindow(Context& ctx);

// Whether secondsOfDay lies inside the period `reduce` (1..7); both ends excluded.
bool IsInsideReducePeriod(std::int16_t reduce, std::int32_t secondsOfDay);

// The saver loop: frame, pause, one event pass, until the form's exitRequested is set.
void SaverLoop(Context& ctx);

// Next message once textIntervalSec has passed since the last change.
void CheckTextChange(Context& ctx);
// Next colour once colorIntervalSec has passed since the last change.
void CheckColorChange(Context& ctx);
// The message on the screen with its time filled in afresh, and tmrClock set for the next
// change of what it shows; tmrClock stopped for a message that shows no time.
void CheckShownTime(Context& ctx);

// Chooses the next allowed colour (Blue first in a run that allows it) and records it; the caller
// puts it into the text control.
void PickNextColor(Context& ctx);
// Records colour index (1..7) as the current colour; any other index changes nothing.
void ApplyColorIndex(Context& ctx, std::int16_t index);

// A change timer's interval for a change interval of s seconds: min(Int(s / 10) + 1, 60) seconds,
// in milliseconds. A period beyond 16 bits is an Overflow.
std::int32_t ChangeTimerIntervalMs(std::int32_t seconds);

}  // namespace vexa::saver
