// The Experiments window: the speech chip's clock and options, every cell
// of the clock's memory, the clock's volume slider model, power failure,
// reset and the backup battery. While it is open the host stops keeping
// the clock in time, so that what the user writes into the memory stays.
#pragma once

#include "clock/clock_memory.h"
#include "ui/secondary_layout.h"
#include "ui/shell.h"

#include <array>
#include <vector>

class ExperimentsWindow {
  public:
    static constexpr const wchar_t* kClassName = L"QuillomatExperiments";

    explicit ExperimentsWindow(Shell& shell) : shell_(shell) {}
    // Pauses the time sync and opens the window, or brings it forward.
    void open();
    HWND window() const { return window_; }
    // The tick's display text and memory.
    void apply(const TickOutcome& outcome);

  private:
    friend LRESULT CALLBACK objectWindowProc<ExperimentsWindow>(HWND, UINT, WPARAM, LPARAM);
    Shell& shell_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;
    // The clock's memory cells in the order the list shows them.
    std::vector<RamCellInfo> ramCells_;
    // The values the list shows; 0xFF makes the next refresh rewrite the row.
    std::array<unsigned char, 128> shownRamValues_{};

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK valueBoxSubclass(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR self);
    HWND item(int id) const { return GetDlgItem(window_, id); }
    int selectedRow() const;
    void setRowValue(int row, unsigned value);
    void showRam(const ClockRam& ram);
    void syncValueBox();
    void setSpeechClock(int kilohertz, bool showInField);
    bool speechClockField(unsigned& value) const;
    void speechClockChanged(int code);
    void checkSpeechClockAfterLeaving();
    void createSpeechClockField(const ControlEntry& entry);
    void createRamList(const ControlEntry& entry);
    void createControls();
    void writeSelectedCell();
    bool onCommand(int id, int code);
    bool soundSettingCommand(int id, int code);
    void onRamListNotify(const NMHDR* header);
};
