#pragma once

#include <wx/defs.h>

// Command ids of the main frame's menus, buttons, timers and worker events.
enum CommandId {
    ID_QUIT = wxID_EXIT,   // 5006
    ID_ABOUT = wxID_ABOUT, // 5014
    ID_PASSED_BUTTON = 5018,
    ID_PASSED_MENU = 5019,
    ID_FOLDER_BUTTON = 5020,
    ID_FOLDER_MENU = 5021,
    ID_SHOW_SCRIPT_MENU = 5022,
    ID_SHOW_TRANSLATION_MENU = 5023,
    ID_HIDE_SCRIPT_MENU = 5024,
    ID_CHECK_DICTATION_MENU = 5025,
    ID_DEV_PAGE_MENU = 5026,
    ID_SHOW_SCRIPT_BUTTON = 5028,
    ID_SHOW_TRANSLATION_BUTTON = 5029,
    ID_HIDE_SCRIPT_BUTTON = 5030,
    ID_CHECK_DICTATION_BUTTON = 5031,
    ID_PLAY_MENU = 5032,
    ID_STOP_MENU = 5033,
    ID_PREV_LESSON_BUTTON = 5043,
    ID_PREV_LESSON_MENU = 5044,
    ID_SEARCH_BACKWARD_BUTTON = 5045,
    ID_SEARCH_FORWARD_BUTTON = 5046,
    ID_NEXT_LESSON_MENU = 5047,
    ID_NEXT_LESSON_BUTTON = 5048,
    ID_PLAY_BUTTON = 5059,
    ID_STOP_BUTTON = 5061,
    ID_ANALYSIS_PROGRESS = 5069,
    ID_REFRESH_TIMER = 5072,
    ID_REFRESH_TIMER_STREAM_PLAY = 5073,

    // The practice commands, beside the ones above (the menu "練習" and
    // "ファイル" > "取り込み…"). Each feature has a block of its own.

    // Phrases, repeats and playback speed.
    ID_PREV_PHRASE = 5100,
    ID_NEXT_PHRASE = 5101,
    ID_PLAY_AGAIN = 5102,
    ID_REPEAT_1 = 5103,
    ID_REPEAT_2 = 5104,
    ID_REPEAT_3 = 5105,
    ID_REPEAT_5 = 5106,
    ID_REPEAT_UNTIL_STOPPED = 5107,
    ID_REPEAT_PAUSE = 5108,
    ID_SLOWER = 5109,
    ID_FASTER = 5110,

    // Graded dictation, the practice record, undoing a pass.
    ID_GRADE_MENU = 5120,
    ID_GRADE_BUTTON = 5121,
    ID_HINT = 5122,
    ID_RECORD_DIALOG = 5123,
    ID_UNDO_PASS = 5124,

    // Importing recordings.
    ID_IMPORT = 5140,

    // Shadowing.
    ID_RECORD_ATTEMPT = 5150,
    ID_SHADOW_ATTEMPT = 5151,
    ID_PLAY_ATTEMPT = 5152,
    ID_PLAY_MODEL_THEN_ATTEMPT = 5153,
    ID_SHOW_OWN_CONTOUR = 5154,

    // Today's review and lessons out to Anki.
    ID_TODAYS_REVIEW = 5160,
    ID_NEXT_REVIEW = 5161,
    ID_DROP_REVIEW = 5162,
    ID_EXPORT_ANKI = 5163,

    // The user guide inside the program.
    ID_GUIDE = 5170,
};

static_assert(wxID_EXIT == 5006 && wxID_ABOUT == 5014, "standard ids moved");
