<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Capture</name>
    <message>
        <source>没有可用的录音通道！</source>
        <translation>No microphone available!</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>麦克风测试-没有可用的录音通道！</source>
        <translation>No microphone available!</translation>
    </message>
</context>
<context>
    <name>CauseBar</name>
    <message>
        <source>为什么没有声音</source>
        <translation>Why there is no sound</translation>
    </message>
    <message>
        <source>%1 无法更改: %2</source>
        <translation>%1: could not be changed: %2</translation>
    </message>
</context>
<context>
    <name>Causes</name>
    <message>
        <source>麦克风已静音</source>
        <translation>Microphone muted</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>麦克风音量几乎为零</source>
        <translation>Microphone volume near zero</translation>
    </message>
    <message>
        <source>音量调到100%</source>
        <translation>Set volume to 100%</translation>
    </message>
    <message>
        <source>本程序的录音音量被调低或静音</source>
        <translation>Recording volume of this program turned down or muted</translation>
    </message>
    <message>
        <source>恢复录音音量</source>
        <translation>Restore recording volume</translation>
    </message>
    <message>
        <source>麦克风插孔显示未插入，请插好麦克风</source>
        <translation>Microphone jack reports nothing plugged in; plug the microphone in</translation>
    </message>
    <message>
        <source>耳机处于只能播放的模式，麦克风未启用</source>
        <translation>Headset is in a playback-only mode; its microphone is off</translation>
    </message>
    <message>
        <source>切换到带麦克风的模式</source>
        <translation>Switch to a mode with microphone</translation>
    </message>
    <message>
        <source>带麦克风的声卡已关闭</source>
        <translation>Sound card with the microphone is turned off</translation>
    </message>
    <message>
        <source>打开声卡</source>
        <translation>Turn the card on</translation>
    </message>
    <message>
        <source>没有找到麦克风，请插入一个</source>
        <translation>No microphone found; please plug one in</translation>
    </message>
    <message>
        <source>系统默认输入是扬声器的声音，不是麦克风</source>
        <translation>Default input is the speakers&apos; sound, not a microphone</translation>
    </message>
    <message>
        <source>改用麦克风</source>
        <translation>Use the microphone</translation>
    </message>
    <message>
        <source>连接不上系统的声音服务，无法播放和录音</source>
        <translation>Cannot connect to the sound service; nothing can play or record</translation>
    </message>
    <message>
        <source>扬声器已静音</source>
        <translation>Speakers muted</translation>
    </message>
    <message>
        <source>扬声器音量几乎为零</source>
        <translation>Speaker volume near zero</translation>
    </message>
    <message>
        <source>耳机插孔显示未插入，请插好耳机</source>
        <translation>Headphone jack reports nothing plugged in; plug the headphones in</translation>
    </message>
    <message>
        <source>声卡已关闭，没有可用的输出</source>
        <translation>Sound card is turned off; no output available</translation>
    </message>
</context>
<context>
    <name>ChannelTest</name>
    <message>
        <source>zh</source>
        <extracomment>The language of the voice clips that name the side playing: a code of a voice the program carries (zh, en).</extracomment>
        <translation>en</translation>
    </message>
    <message>
        <source>播放中</source>
        <translation>Playing</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>(default)</source>
        <translation>(default)</translation>
    </message>
    <message>
        <source>Outputs:</source>
        <translation>Outputs:</translation>
    </message>
    <message>
        <source>Inputs:</source>
        <translation>Inputs:</translation>
    </message>
    <message>
        <source>Checks headphones and a microphone in one window: a voice test of the left, the right and both channels, a live trace and spectrum of the microphone, and a two-second record and play back. A right click on the window chooses the output and the input to test; the choice is remembered.</source>
        <translation>Checks headphones and a microphone in one window: a voice test of the left, the right and both channels, a live trace and spectrum of the microphone, and a two-second record and play back. A right click on the window chooses the output and the input to test; the choice is remembered.</translation>
    </message>
    <message>
        <source>Show the options and exit.</source>
        <translation>Show the options and exit.</translation>
    </message>
    <message>
        <source>Show the program&apos;s name and version and exit.</source>
        <translation>Show the program&apos;s name and version and exit.</translation>
    </message>
    <message>
        <source>List the outputs and the inputs (microphones) by name and description, the system&apos;s defaults marked, and exit. Monitors of outputs are not inputs and are not listed. With --json: one JSON array of the same devices in the same order, an object each with name, description, kind (output or input), default, mute, volume_percent (the loudest channel) and port_available (whether the jack reports something plugged in; null where that is not known).</source>
        <translation>List the outputs and the inputs (microphones) by name and description, the system&apos;s defaults marked, and exit. Monitors of outputs are not inputs and are not listed. With --json: one JSON array of the same devices in the same order, an object each with name, description, kind (output or input), default, mute, volume_percent (the loudest channel) and port_available (whether the jack reports something plugged in; null where that is not known).</translation>
    </message>
    <message>
        <source>Test the output NAME (a name from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</source>
        <translation>Test the output NAME (a name from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</translation>
    </message>
    <message>
        <source>Test the input NAME (a microphone from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</source>
        <translation>Test the input NAME (a microphone from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</translation>
    </message>
    <message>
        <source>With --check: print one JSON object instead of lines of text. With --list-devices: print one JSON array.</source>
        <translation>With --check: print one JSON object instead of lines of text. With --list-devices: print one JSON array.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unexpected argument &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>%1 See --help.</source>
        <translation>%1 See --help.</translation>
    </message>
    <message>
        <source>output: %1</source>
        <translation>output: %1</translation>
    </message>
    <message>
        <source>input: %1</source>
        <translation>input: %1</translation>
    </message>
    <message>
        <source>no microphone to listen to.</source>
        <translation>no microphone to listen to.</translation>
    </message>
    <message>
        <source>--seconds wants a plain number of seconds from 0.5 to 3600, not &quot;%1&quot;. See --help.</source>
        <translation>--seconds wants a plain number of seconds from 0.5 to 3600, not &quot;%1&quot;. See --help.</translation>
    </message>
    <message>
        <source>the microphone &quot;%1&quot; went away.</source>
        <translation>the microphone &quot;%1&quot; went away.</translation>
    </message>
    <message>
        <source>the microphone &quot;%1&quot; could not be listened to.</source>
        <translation>the microphone &quot;%1&quot; could not be listened to.</translation>
    </message>
    <message>
        <source>the microphone delivered only %1 samples in the time allowed.</source>
        <translation>the microphone delivered only %1 samples in the time allowed.</translation>
    </message>
    <message>
        <source>--%1 goes with --%2.</source>
        <translation>--%1 goes with --%2.</translation>
    </message>
    <message>
        <source>--%1 goes with --%2 or --%3.</source>
        <translation>--%1 goes with --%2 or --%3.</translation>
    </message>
    <message>
        <source>--%1 and --%2 do not go together.</source>
        <translation>--%1 and --%2 do not go together.</translation>
    </message>
    <message>
        <source>Exit status:</source>
        <translation>Exit status:</translation>
    </message>
    <message>
        <source>Listen to the microphone without a window and play nothing; print its name, peak and RMS level in dBFS, the noise floor, the share of clipped samples and a verdict (silent, quiet, ok, clipping, no-microphone), and exit with a status below. The microphone is the system&apos;s default, or the one --input names; an --output named beside it must exist too.</source>
        <translation>Listen to the microphone without a window and play nothing; print its name, peak and RMS level in dBFS, the noise floor, the share of clipped samples and a verdict (silent, quiet, ok, clipping, no-microphone), and exit with a status below. The microphone is the system&apos;s default, or the one --input names; an --output named beside it must exist too.</translation>
    </message>
    <message>
        <source>With --check: listen for N seconds, a plain decimal number from 0.5 to 3600 with at most three decimals (default 3).</source>
        <translation>With --check: listen for N seconds, a plain decimal number from 0.5 to 3600 with at most three decimals (default 3).</translation>
    </message>
    <message>
        <source>The window was closed, an answer was printed, or --check found the microphone ok.</source>
        <translation>The window was closed, an answer was printed, or --check found the microphone ok.</translation>
    </message>
    <message>
        <source>--check heard the microphone, and it is silent, quiet or clipping; or --check --speakers did not hear both channels.</source>
        <translation>--check heard the microphone, and it is silent, quiet or clipping; or --check --speakers did not hear both channels.</translation>
    </message>
    <message>
        <source>A mistake on the command line (an unknown option, a missing or wrong value, options that do not go together, a device the sound server does not offer), or no microphone for --check to listen to. No window is opened.</source>
        <translation>A mistake on the command line (an unknown option, a missing or wrong value, options that do not go together, a device the sound server does not offer), or no microphone for --check to listen to. No window is opened.</translation>
    </message>
    <message>
        <source>No sound server is reachable, or it did not answer in time, where one was needed (--list-devices, --check, a device named on the command line).</source>
        <translation>No sound server is reachable, or it did not answer in time, where one was needed (--list-devices, --check, a device named on the command line).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is an output, not a microphone</source>
        <translation>&apos;%1&apos; is an output, not a microphone</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a microphone, not an output</source>
        <translation>&apos;%1&apos; is a microphone, not an output</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the monitor of an output (what it plays), not an output</source>
        <translation>&apos;%1&apos; is the monitor of an output (what it plays), not an output</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the monitor of an output (what it plays), not a microphone</source>
        <translation>&apos;%1&apos; is the monitor of an output (what it plays), not a microphone</translation>
    </message>
    <message>
        <source>no output named &apos;%1&apos;</source>
        <translation>no output named &apos;%1&apos;</translation>
    </message>
    <message>
        <source>no input named &apos;%1&apos;</source>
        <translation>no input named &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1; see --list-devices.</source>
        <translation>%1; see --list-devices.</translation>
    </message>
    <message>
        <source>the sound server did not answer in time.</source>
        <translation>the sound server did not answer in time.</translation>
    </message>
    <message>
        <source>no sound server is reachable.</source>
        <translation>no sound server is reachable.</translation>
    </message>
    <message>
        <source>--check and --list-devices work without a window</source>
        <translation>--check and --list-devices work without a window</translation>
    </message>
    <message>
        <source>could not put right &quot;%1&quot; (%2): %3.</source>
        <translation>could not put right &quot;%1&quot; (%2): %3.</translation>
    </message>
    <message>
        <source>已修复: %1 (%2): %3</source>
        <extracomment>A line of the command-line check: a cause, its code, what was done about it.</extracomment>
        <translation>Fixed: %1 (%2): %3</translation>
    </message>
    <message>
        <source>原因: %1 (%2)</source>
        <translation>Cause: %1 (%2)</translation>
    </message>
    <message>
        <source>With --check: check the speakers through the microphone instead. A noise burst plays on the left channel alone, then on the right alone (about 3 seconds in all); the microphone listens meanwhile. Prints for each channel whether it was heard and its level in dBFS, and the round trip in milliseconds (from the sound leaving the output to the microphone capturing it, as the sound server times both), or that it could not be measured. Exits 0 when both channels are heard, 1 otherwise, or another status below. Works where the microphone can hear the output: speakers, or a headset&apos;s earcup held to its microphone. --output and --input choose the devices; --json prints left_heard, right_heard, left_level_db, right_level_db, round_trip_ms (null when not measured) and confidence.</source>
        <translation>With --check: check the speakers through the microphone instead. A noise burst plays on the left channel alone, then on the right alone (about 3 seconds in all); the microphone listens meanwhile. Prints for each channel whether it was heard and its level in dBFS, and the round trip in milliseconds (from the sound leaving the output to the microphone capturing it, as the sound server times both), or that it could not be measured. Exits 0 when both channels are heard, 1 otherwise, or another status below. Works where the microphone can hear the output: speakers, or a headset&apos;s earcup held to its microphone. --output and --input choose the devices; --json prints left_heard, right_heard, left_level_db, right_level_db, round_trip_ms (null when not measured) and confidence.</translation>
    </message>
    <message>
        <source>With --check: put right what the devices&apos; own state explains (unmute, volume to 100 %, a card profile with a microphone, a microphone as the default input), print each change, listen again and exit by the new verdict. A change the server refuses is reported, and nothing after it is changed.</source>
        <translation>With --check: put right what the devices&apos; own state explains (unmute, volume to 100 %, a card profile with a microphone, a microphone as the default input), print each change, listen again and exit by the new verdict. A change the server refuses is reported, and nothing after it is changed.</translation>
    </message>
</context>
<context>
    <name>DeviceChoice</name>
    <message>
        <source>系统默认</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>输出设备</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>输入设备</source>
        <translation>Inputs</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>输出: </source>
        <translation>Output: </translation>
    </message>
    <message>
        <source>输入: </source>
        <translation>Input: </translation>
    </message>
    <message>
        <source> (所选设备不在，使用系统默认)</source>
        <translation> (chosen device missing, using the default)</translation>
    </message>
</context>
<context>
    <name>FormRuntime</name>
    <message>
        <source>载入启动窗口失败</source>
        <translation>The main window could not be loaded</translation>
    </message>
    <message>
        <source>运行时出错!</source>
        <translation>Runtime error!</translation>
    </message>
    <message>
        <source>错误代码：%1</source>
        <translation>Error code: %1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>错误信息：%1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>no display (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>no display (neither DISPLAY nor WAYLAND_DISPLAY is set)</translation>
    </message>
    <message>
        <source>cannot open the display %1</source>
        <translation>cannot open the display %1</translation>
    </message>
    <message>
        <source>cannot open the display %1 or %2</source>
        <translation>cannot open the display %1 or %2</translation>
    </message>
</context>
<context>
    <name>Level</name>
    <message>
        <source>没有麦克风</source>
        <translation>No microphone</translation>
    </message>
    <message>
        <source>没有声音</source>
        <translation>Silent</translation>
    </message>
    <message>
        <source>声音偏小</source>
        <translation>Too quiet</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>声音过大</source>
        <translation>Too loud</translation>
    </message>
    <message>
        <source>电平 %1 dBFS %2</source>
        <translation>Level %1 dBFS %2</translation>
    </message>
    <message>
        <source>麦克风: %1</source>
        <translation>Microphone: %1</translation>
    </message>
    <message>
        <source>时长: %1 s</source>
        <translation>Duration: %1 s</translation>
    </message>
    <message>
        <source>峰值: %1 dBFS</source>
        <translation>Peak: %1 dBFS</translation>
    </message>
    <message>
        <source>均方根: %1 dBFS</source>
        <translation>RMS: %1 dBFS</translation>
    </message>
    <message>
        <source>底噪: %1 dBFS</source>
        <translation>Noise floor: %1 dBFS</translation>
    </message>
    <message>
        <source>削波: %1 %</source>
        <translation>Clipped: %1 %</translation>
    </message>
    <message>
        <source>结论: %1 (%2)</source>
        <translation>Verdict: %1 (%2)</translation>
    </message>
    <message>
        <source>录音被中断 (%1 秒)</source>
        <translation>Recording cut short (%1 s)</translation>
    </message>
    <message>
        <source>录音 %1</source>
        <translation>Recording %1</translation>
    </message>
    <message>
        <source>%1: 峰值 %2 均方根 %3 底噪 %4 dBFS 削波 %5%</source>
        <translation>%1: peak %2 RMS %3 floor %4 dBFS clipped %5%</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声双声道</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>8000HZ</source>
        <translation>8000 Hz</translation>
    </message>
    <message>
        <source>11025HZ</source>
        <translation>11025 Hz</translation>
    </message>
    <message>
        <source>22050HZ</source>
        <translation>22050 Hz</translation>
    </message>
    <message>
        <source>44100HZ</source>
        <translation>44100 Hz</translation>
    </message>
    <message>
        <source>8字节</source>
        <translation>8-bit</translation>
    </message>
    <message>
        <source>16字节</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>麦克风测试-反馈曲线(吹话筒会动 即为正常)</source>
        <translation>Blow on the mic and the trace moves</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>耳机测试-反馈曲线</source>
        <translation>Microphone test</translation>
    </message>
    <message>
        <source>耳机测试部分</source>
        <translation>Headphone test</translation>
    </message>
    <message>
        <source>停止获取数据</source>
        <translation>Stop capture</translation>
    </message>
    <message>
        <source>开始获取数据</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>程序已准备好。。。。</source>
        <translation>Ready.</translation>
    </message>
    <message>
        <source>测试耳机</source>
        <translation>Test headphones</translation>
    </message>
    <message>
        <source>录制一段声音并试听</source>
        <translation>Record and play back</translation>
    </message>
    <message>
        <source>耳机与麦克风检测 headset-check © 2026 headset-check 开发者 · 版本 %1</source>
        <translation>Headset Check · headset-check © 2026 the headset-check developers · version %1</translation>
    </message>
</context>
<context>
    <name>ManualPage</name>
    <message>
        <source>User Commands</source>
        <translation>User Commands</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>check headphones and a microphone</source>
        <translation>check headphones and a microphone</translation>
    </message>
    <message>
        <source>SYNOPSIS</source>
        <translation>SYNOPSIS</translation>
    </message>
    <message>
        <source>options</source>
        <translation>options</translation>
    </message>
    <message>
        <source>DESCRIPTION</source>
        <translation>DESCRIPTION</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>OPTIONS</translation>
    </message>
    <message>
        <source>FILES</source>
        <translation>FILES</translation>
    </message>
    <message>
        <source>The output and the input chosen in the window, remembered for the next run. Without XDG_CONFIG_HOME the folder is %1.</source>
        <translation>The output and the input chosen in the window, remembered for the next run. Without XDG_CONFIG_HOME the folder is %1.</translation>
    </message>
    <message>
        <source>EXIT STATUS</source>
        <translation>EXIT STATUS</translation>
    </message>
    <message>
        <source>ENVIRONMENT</source>
        <translation>ENVIRONMENT</translation>
    </message>
    <message>
        <source>With %1, every failed sound-server operation (category hc.sound) and settings operation (hc.settings) is printed on standard error, naming the operation, the device and the server&apos;s own error text.</source>
        <translation>With %1, every failed sound-server operation (category hc.sound) and settings operation (hc.settings) is printed on standard error, naming the operation, the device and the server&apos;s own error text.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>录音被中断：麦克风在录制中断开了。只保存了断开前录到的声音，下面回放的就是这一段。</source>
        <translation>The recording was cut short: the microphone was disconnected while recording. Only the sound recorded before that was kept, and that is what plays back now.</translation>
    </message>
    <message>
        <source>无法开始录音，请检查麦克风是否可用！</source>
        <translation>Recording could not start. Check that a microphone is connected!</translation>
    </message>
    <message>
        <source>正在录制,请讲话</source>
        <translation>Recording… speak now</translation>
    </message>
    <message>
        <source>无法保存录音文件 %1，请检查临时文件夹是否可写！</source>
        <translation>The recording could not be saved as %1. Check that the temporary folder is writable!</translation>
    </message>
    <message>
        <source>正在回播,请收听</source>
        <translation>Playing back… listen</translation>
    </message>
    <message>
        <source>已经录制时间(秒):%1</source>
        <translation>Recorded: %1 s</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>refused</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>no sound server</source>
        <translation>no sound server</translation>
    </message>
    <message>
        <source>no answer from the sound server in time</source>
        <translation>no answer from the sound server in time</translation>
    </message>
    <message>
        <source>the sound server went away</source>
        <translation>the sound server went away</translation>
    </message>
</context>
<context>
    <name>Speakers</name>
    <message>
        <source>检查扬声器（用麦克风听左右声道）</source>
        <translation>Check the speakers (the microphone listens to each channel)</translation>
    </message>
    <message>
        <source>扬声器检查中，请保持安静…</source>
        <translation>Checking the speakers, please keep quiet…</translation>
    </message>
    <message>
        <source>扬声器检查: 请先停止声道测试或录音测试</source>
        <translation>Speaker check: stop the channel test or the recording first</translation>
    </message>
    <message>
        <source>没有听到</source>
        <translation>not heard</translation>
    </message>
    <message>
        <source>听到</source>
        <translation>heard</translation>
    </message>
    <message>
        <source>左声道</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右声道</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>delay</translation>
    </message>
    <message>
        <source>无法测量</source>
        <translation>not measurable</translation>
    </message>
    <message>
        <source>扬声器检查: 没有可用的声音服务</source>
        <translation>Speaker check: no sound server</translation>
    </message>
    <message>
        <source>扬声器检查: 没有输出设备</source>
        <translation>Speaker check: no output device</translation>
    </message>
    <message>
        <source>扬声器检查: 没有麦克风</source>
        <translation>Speaker check: no microphone</translation>
    </message>
    <message>
        <source>扬声器检查: 播放或录音失败</source>
        <translation>Speaker check: playing or recording failed</translation>
    </message>
    <message>
        <source>扬声器检查: 已取消</source>
        <translation>Speaker check: cancelled</translation>
    </message>
</context>
</TS>
