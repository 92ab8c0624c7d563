#!/usr/bin/env bash
# Renders every signed-out page offscreen, in English and Spanish, at
# 1280x800 and at the minimum window size (1100x800), into build/screenshots/.
# Fails when a page makes Qt warn.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
build_dir=${BUILD_DIR:-build}
case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
if [[ ! -f $build_dir/build.ninja ]]; then
  scripts/build.sh
fi
cmake --build "$build_dir" --target screens_test_screenshots
out=$build_dir/screenshots
mkdir -p "$out"
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_screenshots"
echo "screenshots: $(find "$out" -name '*.png' | wc -l) pictures in $out"
# The signed-in frame: side bar collapsed and expanded, the top bar with its
# back button, the page alone while loading, the error page.
cmake --build "$build_dir" --target screens_test_shell_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_shell_screenshots"
echo "screenshots: $(find "$out" -name 'shell-*.png' -o -name 'error-page-*.png' | wc -l) pictures of the signed-in frame"
# The settings pages.
cmake --build "$build_dir" --target screens_test_settings_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_settings_screenshots"
echo "screenshots: $(find "$out" -name 'settings*.png' | wc -l) settings pictures in $out"
# The match page for its owner and a visitor, and each tab of its details dialog.
cmake --build "$build_dir" --target screens_test_match_screenshots
TERVALIN_SCREENSHOT_DIR=$out TERVALIN_SOURCE_DIR=$PWD TERVALIN_BACKEND_DIR=$PWD/backend \
  scripts/run-one-test.sh "$build_dir/tests/screens_test_match_screenshots"
echo "screenshots: $(find "$out" -name 'match-*.png' | wc -l) match page pictures in $out"
# The LAN panel in each case and the side bar's LAN indicator in both forms.
cmake --build "$build_dir" --target screens_test_lan_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_lan_screenshots"
echo "screenshots: $(find "$out" -name 'lan-*.png' | wc -l) LAN pictures in $out"
# The media settings page, with the scripted devices and without any.
cmake --build "$build_dir" --target screens_test_media_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_media_screenshots"
echo "screenshots: $(find "$out" -name 'media-settings*.png' | wc -l) media settings pictures in $out"
# The people and notifications screens.
cmake --build "$build_dir" --target screens_test_people_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_people_screenshots"
echo "screenshots: $(find "$out" -name 'people-*.png' -o -name 'notifications-*.png' | wc -l) people and notifications pictures in $out"
# The new-match wizard's steps, the form with invitees and the LAN switch, the game and platform cards.
cmake --build "$build_dir" --target screens_test_new_match_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_new_match_screenshots"
echo "screenshots: $(find "$out" -name 'new-match-*.png' | wc -l) new-match pictures in $out"
# The chat's message areas: the match chat and a user chat's ticks.
cmake --build "$build_dir" --target screens_test_chat_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_chat_screenshots"
echo "screenshots: $(find "$out" -name 'chat-*.png' | wc -l) chat pictures in $out"
# The chat page with its conversations, the user chat page and the friends page.
cmake --build "$build_dir" --target screens_test_user_chat_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_user_chat_screenshots"
echo "screenshots: $(find "$out" -name 'chat-page-*.png' -o -name 'user-chat-page-*.png' -o -name 'friends-*.png' | wc -l) chat page and friends pictures in $out"
# My matches (each filter, empty, failure), the home page (carousels, empty state, Reload), a
# game page and the search-game page.
cmake --build "$build_dir" --target screens_test_browse_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_browse_screenshots"
echo "screenshots: $(find "$out" -name 'matches-*.png' -o -name 'home-*.png' -o -name 'game-page-*.png' -o -name 'search-game-*.png' | wc -l) browsing pictures in $out"
# The live room: the match page's card, the room page in each status, the stage alone, with
# others and with a shared screen, the device menu, and the side bar's controls.
cmake --build "$build_dir" --target screens_test_room_screenshots
TERVALIN_SCREENSHOT_DIR=$out scripts/run-one-test.sh "$build_dir/tests/screens_test_room_screenshots"
echo "screenshots: $(find "$out" -name 'room-*.png' | wc -l) live room pictures in $out"
