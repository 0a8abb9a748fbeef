# Sound layer targets. hc_wav is pure (RIFF/WAVE reading and writing, no sound server);
# hc_sound is the PulseAudio-backed media runtime, recorder and wave-in layer.

add_library(hc_wav STATIC wav.cpp wav.h)
target_include_directories(hc_wav PUBLIC ${PROJECT_SOURCE_DIR})
hc_warnings(hc_wav)

add_library(hc_sound STATIC
    sound_server.cpp sound_server.h sound_server_impl.h
    sound_devices.cpp sound_devices.h
    media_runtime.cpp media_runtime.h
    wave_record.cpp wave_record.h
    wave_in.cpp wave_in.h
    input_listener.cpp input_listener.h)
target_include_directories(hc_sound PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_sound PUBLIC hc_wav Threads::Threads PRIVATE PkgConfig::PULSE)
hc_warnings(hc_sound)

# The speaker check's playback and recording, timed by the server; its failures are warnings in
# a logging category of the toolkit's.
add_library(hc_speaker_probe STATIC speaker_probe.cpp speaker_probe.h)
target_include_directories(hc_speaker_probe PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_speaker_probe PUBLIC hc_sound PRIVATE PkgConfig::PULSE Qt6::Core)
hc_warnings(hc_speaker_probe)
