"""Every end-to-end scenario, in the one list the test runner and the build both read."""

from dataclasses import dataclass, field
from typing import Callable

from harness.korvane import LOG_TITLE
from harness.weston import WestonDesktop
from harness.x11 import X11Desktop

from . import accessibility, fields, find, log_window, placement, routine, settings, wayland

SMALL_SCREEN = (640, 480)  # narrower and lower than the main window with its frame
HIDPI_SCREEN = (2560, 1600)  # room for both windows at twice their size


@dataclass(frozen=True)
class Scenario:
    name: str
    run: Callable
    # The desktop it runs on, and the arguments that make that desktop differ from the usual one.
    desktop: type = X11Desktop
    options: dict = field(default_factory=dict)
    # Run on the program as the Debian package installs it (by the package tests), not on the
    # one in the build tree.
    installed: bool = False


SCENARIOS = [
    Scenario("copy_all", log_window.scenario_copy_all),
    Scenario("copy_all_without_tahoma", log_window.scenario_copy_all_without_tahoma),
    Scenario("installed_copy_all", log_window.scenario_copy_all, installed=True),
    Scenario("copy_selection", log_window.scenario_copy_selection),
    Scenario("log_title_bar_boxes", log_window.scenario_log_title_bar_boxes),
    Scenario("settings_restart", settings.scenario_settings_restart),
    Scenario("settings_hostile_folder", settings.scenario_settings_hostile_folder),
    Scenario("theme_from_keyboard", settings.scenario_theme_from_keyboard),
    Scenario("start_placement", placement.scenario_start_placement),
    Scenario("log_follows_move", placement.scenario_log_follows_move),
    Scenario("log_hidden_move", placement.scenario_log_hidden_move),
    Scenario("delete_in_hex_fields", fields.scenario_delete_in_hex_fields),
    Scenario("modified_keys_in_hex_fields", fields.scenario_modified_keys_in_hex_fields),
    Scenario("pc_low_context_menu_paste", fields.scenario_pc_low_context_menu_paste),
    Scenario("pc_low_other_program", fields.scenario_pc_low_other_program),
    Scenario("log_stays_where_put", placement.scenario_log_stays_where_put),
    Scenario("about_box", placement.scenario_about_box),
    Scenario("small_screen_placement", placement.scenario_small_screen_placement,
             options={"screen": SMALL_SCREEN}),
    Scenario("placement_settles", placement.scenario_placement_settles,
             options={"window_rules": (placement.forced_to_corner("QARN - Korvane*"),
                                       placement.forced_to_corner(LOG_TITLE))}),
    Scenario("log_button_gives_focus_back", fields.scenario_log_button_gives_focus_back),
    Scenario("selection_paste", fields.scenario_selection_paste),
    Scenario("find_instruction", find.scenario_find_instruction),
    Scenario("find_by_the_start_of_a_name", find.scenario_find_by_the_start_of_a_name),
    Scenario("keypad_enter_on_log_row", find.scenario_keypad_enter_on_log_row),
    Scenario("scaled_2", placement.scenario_scaled, options={"screen": HIDPI_SCREEN, "scale": 2}),
    Scenario("scaled_1_5", placement.scenario_scaled,
             options={"screen": HIDPI_SCREEN, "scale": 1.5}),
    Scenario("screen_reader", accessibility.scenario_screen_reader),
    Scenario("screen_reader_theme_names", accessibility.scenario_screen_reader_theme_names),
    Scenario("screen_reader_log_button", accessibility.scenario_screen_reader_log_button),
    Scenario("screen_reader_hears_each_change_once",
             accessibility.scenario_screen_reader_hears_each_change_once),
    Scenario("screen_reader_focus_stays_on_the_buttons",
             accessibility.scenario_screen_reader_focus_stays_on_the_buttons),
    Scenario("screen_reader_windows_and_names",
             accessibility.scenario_screen_reader_windows_and_names),
    Scenario("screen_reader_ctrl_tab", accessibility.scenario_screen_reader_ctrl_tab),
    Scenario("wayland_through_xwayland", wayland.scenario_wayland_through_xwayland,
             desktop=WestonDesktop, options={"native": False}),
    Scenario("wayland_native", wayland.scenario_wayland_native, desktop=WestonDesktop,
             options={"native": True}),
    Scenario("wayland_native_title_bar", wayland.scenario_wayland_native_title_bar,
             desktop=WestonDesktop, options={"native": True}),
    Scenario("routine_problem_and_codes", routine.scenario_routine_problem_and_codes),
    Scenario("routine_insert_and_reopen", routine.scenario_routine_insert_and_reopen),
    Scenario("routine_patch_rom", routine.scenario_routine_patch_rom),
    Scenario("routine_scaled_2", routine.scenario_routine_scaled,
             options={"screen": HIDPI_SCREEN, "scale": 2}),
    Scenario("routine_scaled_1_5", routine.scenario_routine_scaled,
             options={"screen": HIDPI_SCREEN, "scale": 1.5}),
    Scenario("routine_screen_reader", routine.scenario_routine_screen_reader),
    Scenario("routine_wayland_native", routine.scenario_routine_on_weston, desktop=WestonDesktop,
             options={"native": True}),
    Scenario("routine_through_xwayland", routine.scenario_routine_on_weston,
             desktop=WestonDesktop, options={"native": False}),
    Scenario("wayland_native_log_shown_again", wayland.scenario_wayland_native_log_shown_again,
             desktop=WestonDesktop, options={"native": True}),
]

BY_NAME = {scenario.name: scenario for scenario in SCENARIOS}
