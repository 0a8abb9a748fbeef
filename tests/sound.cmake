# Tests of the sound layer. Every test that plays or listens has a private server of its own
# (hc_test SOUND), never the user's session server.

# Reading back the speakers and feeding the microphone of the private server.
add_library(hc_test_sound STATIC support/sound_rig.cpp support/sound_rig.h)
target_include_directories(hc_test_sound PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_sound PUBLIC Threads::Threads)
hc_warnings(hc_test_sound)

hc_test(test_wav SOURCES test_wav.cpp LIBS hc_wav)
hc_test(test_json SOURCES test_json.cpp LIBS hc_json)
# Which devices are in use: the rule on tables of what a server offers, no server needed.
hc_test(test_devices_in_use SOURCES test_devices_in_use.cpp LIBS hc_sound)
hc_test(test_sound SOURCES test_sound.cpp LIBS hc_sound hc_test_sound LABELS "threads" SOUND)
hc_test(test_wave_in SOURCES test_wave_in.cpp LIBS hc_sound hc_test_sound LABELS "threads" SOUND)
# No server at all: the address leads nowhere, and nothing may hang or be started.
hc_test(test_sound_no_server SOURCES test_sound_no_server.cpp LIBS hc_sound Qt6::Core PkgConfig::PULSE
        LABELS "threads"
        ENV "PULSE_SERVER=unix:${CMAKE_CURRENT_BINARY_DIR}/no-such-server/native")
# The server killed and started again under running streams, and the default source changed:
# the test drives the fixture's own scripts on the fixture's own directory.
# One case runs the real main window in-process on the offscreen platform.
hc_test(test_sound_faults SOURCES test_sound_faults.cpp
        LIBS hc_sound hc_test_sound hc_wav hc_app Qt6::Widgets
        LABELS "threads;e2e" ENV "QT_QPA_PLATFORM=offscreen" SOUND)

# What counts as a microphone, and microphones coming and going under the live capture and a
# recording, against both kinds of server.
hc_test(test_microphone SOURCES test_microphone.cpp LIBS hc_sound hc_test_sound LABELS "threads"
        SOUND pulseaudio pipewire)

# The devices' own state read from the server, and the one-call changes that fix it.
hc_test(test_device_fixes SOURCES test_device_fixes.cpp LIBS hc_sound hc_test_sound
        LABELS "threads" SOUND pulseaudio pipewire)

# The rigs themselves, started from inside a desktop session whose own PulseAudio holds its name on
# the session bus: each comes up on a bus of its own and leaves the desktop's server as it was.
add_test(NAME private_rigs_in_desktop_session
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_private_rigs.sh ${HC_RIGS_DIR}/desktop-session)
# Three rigs warm up at once: on a machine busy with other trees a rig alone takes up to a minute.
set_tests_properties(private_rigs_in_desktop_session PROPERTIES LABELS "no-sanitize" TIMEOUT 300)
