<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Capture</name>
    <message>
        <source>没有可用的录音通道！</source>
        <translation>没有可用的录音通道！</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>麦克风测试-没有可用的录音通道！</source>
        <translation>麦克风测试-没有可用的录音通道！</translation>
    </message>
</context>
<context>
    <name>CauseBar</name>
    <message>
        <source>为什么没有声音</source>
        <translation>为什么没有声音</translation>
    </message>
    <message>
        <source>%1 无法更改: %2</source>
        <translation>%1 无法更改: %2</translation>
    </message>
</context>
<context>
    <name>Causes</name>
    <message>
        <source>麦克风已静音</source>
        <translation>麦克风已静音</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>取消静音</translation>
    </message>
    <message>
        <source>麦克风音量几乎为零</source>
        <translation>麦克风音量几乎为零</translation>
    </message>
    <message>
        <source>音量调到100%</source>
        <translation>音量调到100%</translation>
    </message>
    <message>
        <source>本程序的录音音量被调低或静音</source>
        <translation>本程序的录音音量被调低或静音</translation>
    </message>
    <message>
        <source>恢复录音音量</source>
        <translation>恢复录音音量</translation>
    </message>
    <message>
        <source>麦克风插孔显示未插入，请插好麦克风</source>
        <translation>麦克风插孔显示未插入，请插好麦克风</translation>
    </message>
    <message>
        <source>耳机处于只能播放的模式，麦克风未启用</source>
        <translation>耳机处于只能播放的模式，麦克风未启用</translation>
    </message>
    <message>
        <source>切换到带麦克风的模式</source>
        <translation>切换到带麦克风的模式</translation>
    </message>
    <message>
        <source>带麦克风的声卡已关闭</source>
        <translation>带麦克风的声卡已关闭</translation>
    </message>
    <message>
        <source>打开声卡</source>
        <translation>打开声卡</translation>
    </message>
    <message>
        <source>没有找到麦克风，请插入一个</source>
        <translation>没有找到麦克风，请插入一个</translation>
    </message>
    <message>
        <source>系统默认输入是扬声器的声音，不是麦克风</source>
        <translation>系统默认输入是扬声器的声音，不是麦克风</translation>
    </message>
    <message>
        <source>改用麦克风</source>
        <translation>改用麦克风</translation>
    </message>
    <message>
        <source>连接不上系统的声音服务，无法播放和录音</source>
        <translation>连接不上系统的声音服务，无法播放和录音</translation>
    </message>
    <message>
        <source>扬声器已静音</source>
        <translation>扬声器已静音</translation>
    </message>
    <message>
        <source>扬声器音量几乎为零</source>
        <translation>扬声器音量几乎为零</translation>
    </message>
    <message>
        <source>耳机插孔显示未插入，请插好耳机</source>
        <translation>耳机插孔显示未插入，请插好耳机</translation>
    </message>
    <message>
        <source>声卡已关闭，没有可用的输出</source>
        <translation>声卡已关闭，没有可用的输出</translation>
    </message>
</context>
<context>
    <name>ChannelTest</name>
    <message>
        <source>zh</source>
        <extracomment>The language of the voice clips that name the side playing: a code of a voice the program carries (zh, en).</extracomment>
        <translation>zh</translation>
    </message>
    <message>
        <source>播放中</source>
        <translation>播放中</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>(default)</source>
        <translation>（默认）</translation>
    </message>
    <message>
        <source>Outputs:</source>
        <translation>输出设备：</translation>
    </message>
    <message>
        <source>Inputs:</source>
        <translation>输入设备：</translation>
    </message>
    <message>
        <source>Checks headphones and a microphone in one window: a voice test of the left, the right and both channels, a live trace and spectrum of the microphone, and a two-second record and play back. A right click on the window chooses the output and the input to test; the choice is remembered.</source>
        <translation>在一个窗口中检测耳机和麦克风：用语音依次测试左声道、右声道和双声道，实时显示麦克风的波形和频谱，并录制两秒钟的声音后回放。在窗口上单击右键可选择要测试的输出设备和输入设备；所选设备会被记住。</translation>
    </message>
    <message>
        <source>Show the options and exit.</source>
        <translation>显示选项后退出。</translation>
    </message>
    <message>
        <source>Show the program&apos;s name and version and exit.</source>
        <translation>显示程序名称和版本后退出。</translation>
    </message>
    <message>
        <source>List the outputs and the inputs (microphones) by name and description, the system&apos;s defaults marked, and exit. Monitors of outputs are not inputs and are not listed. With --json: one JSON array of the same devices in the same order, an object each with name, description, kind (output or input), default, mute, volume_percent (the loudest channel) and port_available (whether the jack reports something plugged in; null where that is not known).</source>
        <translation>按名称和描述列出输出设备和输入设备（麦克风），标出系统默认设备，然后退出。输出设备的监视源不是输入设备，不会列出。加 --json 时：以一个 JSON 数组按同样顺序列出同样的设备，每个设备一个对象，含 name、description、kind（output 或 input）、default、mute、volume_percent（最响的声道）和 port_available（插孔是否报告已插入；未知时为 null）。</translation>
    </message>
    <message>
        <source>Test the output NAME (a name from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</source>
        <translation>本次运行测试输出设备 NAME（--list-devices 列出的名称），而不是窗口中选择的设备或系统默认设备。此选择不会被记住。</translation>
    </message>
    <message>
        <source>Test the input NAME (a microphone from --list-devices) for this run, instead of the one chosen in the window or the system&apos;s default. The choice is not remembered.</source>
        <translation>本次运行测试输入设备 NAME（--list-devices 列出的麦克风），而不是窗口中选择的设备或系统默认设备。此选择不会被记住。</translation>
    </message>
    <message>
        <source>With --check: print one JSON object instead of lines of text. With --list-devices: print one JSON array.</source>
        <translation>与 --check 一起使用：输出一个 JSON 对象，而不是多行文本。加 --list-devices 时：输出一个 JSON 数组。</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>多余的参数“%1”。</translation>
    </message>
    <message>
        <source>%1 See --help.</source>
        <translation>%1请参阅 --help。</translation>
    </message>
    <message>
        <source>output: %1</source>
        <translation>输出设备：%1</translation>
    </message>
    <message>
        <source>input: %1</source>
        <translation>输入设备：%1</translation>
    </message>
    <message>
        <source>no microphone to listen to.</source>
        <translation>没有可以收听的麦克风。</translation>
    </message>
    <message>
        <source>--seconds wants a plain number of seconds from 0.5 to 3600, not &quot;%1&quot;. See --help.</source>
        <translation>--seconds 需要 0.5 到 3600 之间的普通秒数，而不是“%1”。参见 --help。</translation>
    </message>
    <message>
        <source>the microphone &quot;%1&quot; went away.</source>
        <translation>麦克风“%1”已断开。</translation>
    </message>
    <message>
        <source>the microphone &quot;%1&quot; could not be listened to.</source>
        <translation>无法收听麦克风“%1”。</translation>
    </message>
    <message>
        <source>the microphone delivered only %1 samples in the time allowed.</source>
        <translation>麦克风在规定时间内只送来 %1 个采样。</translation>
    </message>
    <message>
        <source>--%1 goes with --%2.</source>
        <translation>--%1 需要与 --%2 一起使用。</translation>
    </message>
    <message>
        <source>--%1 goes with --%2 or --%3.</source>
        <translation>--%1 需要与 --%2 或 --%3 一起使用。</translation>
    </message>
    <message>
        <source>--%1 and --%2 do not go together.</source>
        <translation>--%1 与 --%2 不能一起使用。</translation>
    </message>
    <message>
        <source>Exit status:</source>
        <translation>退出状态：</translation>
    </message>
    <message>
        <source>Listen to the microphone without a window and play nothing; print its name, peak and RMS level in dBFS, the noise floor, the share of clipped samples and a verdict (silent, quiet, ok, clipping, no-microphone), and exit with a status below. The microphone is the system&apos;s default, or the one --input names; an --output named beside it must exist too.</source>
        <translation>不开窗口、不播放声音，只收听麦克风；打印它的名称、以 dBFS 表示的峰值和均方根电平、底噪、削波采样的比例和结论（silent、quiet、ok、clipping、no-microphone），然后以下面列出的状态退出。麦克风是系统默认的那个，或 --input 指定的那个；同时指定的 --output 也必须存在。</translation>
    </message>
    <message>
        <source>With --check: listen for N seconds, a plain decimal number from 0.5 to 3600 with at most three decimals (default 3).</source>
        <translation>与 --check 一起使用：收听 N 秒，N 为 0.5 到 3600 之间的普通十进制数，最多三位小数（默认 3）。</translation>
    </message>
    <message>
        <source>The window was closed, an answer was printed, or --check found the microphone ok.</source>
        <translation>窗口已关闭，已打印回答，或 --check 判定麦克风正常。</translation>
    </message>
    <message>
        <source>--check heard the microphone, and it is silent, quiet or clipping; or --check --speakers did not hear both channels.</source>
        <translation>--check 听了麦克风，结果是无声、太小或削波；或 --check --speakers 没有听到两个声道。</translation>
    </message>
    <message>
        <source>A mistake on the command line (an unknown option, a missing or wrong value, options that do not go together, a device the sound server does not offer), or no microphone for --check to listen to. No window is opened.</source>
        <translation>命令行有误（未知选项、缺少或错误的值、不能一起使用的选项、声音服务器没有的设备），或 --check 没有可以收听的麦克风。不会打开窗口。</translation>
    </message>
    <message>
        <source>No sound server is reachable, or it did not answer in time, where one was needed (--list-devices, --check, a device named on the command line).</source>
        <translation>需要声音服务器时（--list-devices、--check、命令行指定了设备）无法连接到它，或它没有及时应答。</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is an output, not a microphone</source>
        <translation>“%1”是输出设备，不是麦克风</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a microphone, not an output</source>
        <translation>“%1”是麦克风，不是输出设备</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the monitor of an output (what it plays), not an output</source>
        <translation>“%1”是某个输出设备的监视源（它播放的声音），不是输出设备</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the monitor of an output (what it plays), not a microphone</source>
        <translation>“%1”是某个输出设备的监视源（它播放的声音），不是麦克风</translation>
    </message>
    <message>
        <source>no output named &apos;%1&apos;</source>
        <translation>没有名为“%1”的输出设备</translation>
    </message>
    <message>
        <source>no input named &apos;%1&apos;</source>
        <translation>没有名为“%1”的输入设备</translation>
    </message>
    <message>
        <source>%1; see --list-devices.</source>
        <translation>%1；参见 --list-devices。</translation>
    </message>
    <message>
        <source>the sound server did not answer in time.</source>
        <translation>声音服务器没有及时应答。</translation>
    </message>
    <message>
        <source>no sound server is reachable.</source>
        <translation>无法连接到声音服务器。</translation>
    </message>
    <message>
        <source>--check and --list-devices work without a window</source>
        <translation>--check 和 --list-devices 无需窗口即可使用</translation>
    </message>
    <message>
        <source>could not put right &quot;%1&quot; (%2): %3.</source>
        <translation>无法修复“%1”（%2）：%3。</translation>
    </message>
    <message>
        <source>已修复: %1 (%2): %3</source>
        <extracomment>A line of the command-line check: a cause, its code, what was done about it.</extracomment>
        <translation>已修复: %1 (%2): %3</translation>
    </message>
    <message>
        <source>原因: %1 (%2)</source>
        <translation>原因: %1 (%2)</translation>
    </message>
    <message>
        <source>With --check: check the speakers through the microphone instead. A noise burst plays on the left channel alone, then on the right alone (about 3 seconds in all); the microphone listens meanwhile. Prints for each channel whether it was heard and its level in dBFS, and the round trip in milliseconds (from the sound leaving the output to the microphone capturing it, as the sound server times both), or that it could not be measured. Exits 0 when both channels are heard, 1 otherwise, or another status below. Works where the microphone can hear the output: speakers, or a headset&apos;s earcup held to its microphone. --output and --input choose the devices; --json prints left_heard, right_heard, left_level_db, right_level_db, round_trip_ms (null when not measured) and confidence.</source>
        <translation>与 --check 一起使用：改为通过麦克风检查扬声器。先只在左声道播放一段噪声，再只在右声道播放（共约 3 秒），同时麦克风在收听。为每个声道打印是否听到及其 dBFS 电平，以及以毫秒计的往返延迟（从声音离开输出到麦克风录到它，均由声音服务器计时），或无法测量。两个声道都听到时退出状态为 0，否则为 1，或下面列出的其他状态。适用于麦克风能听到输出的情况：扬声器，或把耳机的耳罩贴近它的麦克风。--output 和 --input 选择设备；--json 打印 left_heard、right_heard、left_level_db、right_level_db、round_trip_ms（未测量时为 null）和 confidence。</translation>
    </message>
    <message>
        <source>With --check: put right what the devices&apos; own state explains (unmute, volume to 100 %, a card profile with a microphone, a microphone as the default input), print each change, listen again and exit by the new verdict. A change the server refuses is reported, and nothing after it is changed.</source>
        <translation>与 --check 一起使用：纠正设备自身状态所能解释的问题（取消静音、音量调到100%、切换到带麦克风的声卡模式、把麦克风设为默认输入），打印每项更改，重新收听并按新的结论退出。声音服务器拒绝的更改会被报告，其后的更改都不再进行。</translation>
    </message>
</context>
<context>
    <name>DeviceChoice</name>
    <message>
        <source>系统默认</source>
        <translation>系统默认</translation>
    </message>
    <message>
        <source>输出设备</source>
        <translation>输出设备</translation>
    </message>
    <message>
        <source>输入设备</source>
        <translation>输入设备</translation>
    </message>
    <message>
        <source>无</source>
        <translation>无</translation>
    </message>
    <message>
        <source>输出: </source>
        <translation>输出: </translation>
    </message>
    <message>
        <source>输入: </source>
        <translation>输入: </translation>
    </message>
    <message>
        <source> (所选设备不在，使用系统默认)</source>
        <translation> (所选设备不在，使用系统默认)</translation>
    </message>
</context>
<context>
    <name>FormRuntime</name>
    <message>
        <source>载入启动窗口失败</source>
        <translation>载入启动窗口失败</translation>
    </message>
    <message>
        <source>运行时出错!</source>
        <translation>运行时出错!</translation>
    </message>
    <message>
        <source>错误代码：%1</source>
        <translation>错误代码：%1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>错误信息：%1</source>
        <translation>错误信息：%1</translation>
    </message>
    <message>
        <source>no display (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>没有显示器（DISPLAY 和 WAYLAND_DISPLAY 都未设置）</translation>
    </message>
    <message>
        <source>cannot open the display %1</source>
        <translation>无法打开显示器 %1</translation>
    </message>
    <message>
        <source>cannot open the display %1 or %2</source>
        <translation>无法打开显示器 %1 或 %2</translation>
    </message>
</context>
<context>
    <name>Level</name>
    <message>
        <source>没有麦克风</source>
        <translation>没有麦克风</translation>
    </message>
    <message>
        <source>没有声音</source>
        <translation>没有声音</translation>
    </message>
    <message>
        <source>声音偏小</source>
        <translation>声音偏小</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>声音过大</source>
        <translation>声音过大</translation>
    </message>
    <message>
        <source>电平 %1 dBFS %2</source>
        <translation>电平 %1 dBFS %2</translation>
    </message>
    <message>
        <source>麦克风: %1</source>
        <translation>麦克风: %1</translation>
    </message>
    <message>
        <source>时长: %1 s</source>
        <translation>时长: %1 s</translation>
    </message>
    <message>
        <source>峰值: %1 dBFS</source>
        <translation>峰值: %1 dBFS</translation>
    </message>
    <message>
        <source>均方根: %1 dBFS</source>
        <translation>均方根: %1 dBFS</translation>
    </message>
    <message>
        <source>底噪: %1 dBFS</source>
        <translation>底噪: %1 dBFS</translation>
    </message>
    <message>
        <source>削波: %1 %</source>
        <translation>削波: %1 %</translation>
    </message>
    <message>
        <source>结论: %1 (%2)</source>
        <translation>结论: %1 (%2)</translation>
    </message>
    <message>
        <source>录音被中断 (%1 秒)</source>
        <translation>录音被中断 (%1 秒)</translation>
    </message>
    <message>
        <source>录音 %1</source>
        <translation>录音 %1</translation>
    </message>
    <message>
        <source>%1: 峰值 %2 均方根 %3 底噪 %4 dBFS 削波 %5%</source>
        <translation>%1: 峰值 %2 均方根 %3 底噪 %4 dBFS 削波 %5%</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声双声道</source>
        <translation>立体声双声道</translation>
    </message>
    <message>
        <source>8000HZ</source>
        <translation>8000HZ</translation>
    </message>
    <message>
        <source>11025HZ</source>
        <translation>11025HZ</translation>
    </message>
    <message>
        <source>22050HZ</source>
        <translation>22050HZ</translation>
    </message>
    <message>
        <source>44100HZ</source>
        <translation>44100HZ</translation>
    </message>
    <message>
        <source>8字节</source>
        <translation>8字节</translation>
    </message>
    <message>
        <source>16字节</source>
        <translation>16字节</translation>
    </message>
    <message>
        <source>麦克风测试-反馈曲线(吹话筒会动 即为正常)</source>
        <translation>麦克风测试-反馈曲线(吹话筒会动 即为正常)</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>耳机测试-反馈曲线</source>
        <translation>耳机测试-反馈曲线</translation>
    </message>
    <message>
        <source>耳机测试部分</source>
        <translation>耳机测试部分</translation>
    </message>
    <message>
        <source>停止获取数据</source>
        <translation>停止获取数据</translation>
    </message>
    <message>
        <source>开始获取数据</source>
        <translation>开始获取数据</translation>
    </message>
    <message>
        <source>程序已准备好。。。。</source>
        <translation>程序已准备好。。。。</translation>
    </message>
    <message>
        <source>测试耳机</source>
        <translation>测试耳机</translation>
    </message>
    <message>
        <source>录制一段声音并试听</source>
        <translation>录制一段声音并试听</translation>
    </message>
    <message>
        <source>耳机与麦克风检测 headset-check © 2026 headset-check 开发者 · 版本 %1</source>
        <translation>耳机与麦克风检测 headset-check © 2026 headset-check 开发者 · 版本 %1</translation>
    </message>
</context>
<context>
    <name>ManualPage</name>
    <message>
        <source>User Commands</source>
        <translation>用户命令</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>check headphones and a microphone</source>
        <translation>检测耳机和麦克风</translation>
    </message>
    <message>
        <source>SYNOPSIS</source>
        <translation>概述</translation>
    </message>
    <message>
        <source>options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>DESCRIPTION</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>FILES</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>The output and the input chosen in the window, remembered for the next run. Without XDG_CONFIG_HOME the folder is %1.</source>
        <translation>在窗口中选择的输出设备和输入设备，下次运行时仍会使用。未设置 XDG_CONFIG_HOME 时，文件夹为 %1。</translation>
    </message>
    <message>
        <source>EXIT STATUS</source>
        <translation>退出状态</translation>
    </message>
    <message>
        <source>ENVIRONMENT</source>
        <translation>环境变量</translation>
    </message>
    <message>
        <source>With %1, every failed sound-server operation (category hc.sound) and settings operation (hc.settings) is printed on standard error, naming the operation, the device and the server&apos;s own error text.</source>
        <translation>设为 %1 时，每个失败的声音服务器操作（类别 hc.sound）和设置操作（hc.settings）都会打印到标准错误输出，写明操作、设备和服务器自己的错误信息。</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>是</source>
        <translation>是</translation>
    </message>
    <message>
        <source>否</source>
        <translation>否</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>信息：</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>信息</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>录音被中断：麦克风在录制中断开了。只保存了断开前录到的声音，下面回放的就是这一段。</source>
        <translation>录音被中断：麦克风在录制中断开了。只保存了断开前录到的声音，下面回放的就是这一段。</translation>
    </message>
    <message>
        <source>无法开始录音，请检查麦克风是否可用！</source>
        <translation>无法开始录音，请检查麦克风是否可用！</translation>
    </message>
    <message>
        <source>正在录制,请讲话</source>
        <translation>正在录制,请讲话</translation>
    </message>
    <message>
        <source>无法保存录音文件 %1，请检查临时文件夹是否可写！</source>
        <translation>无法保存录音文件 %1，请检查临时文件夹是否可写！</translation>
    </message>
    <message>
        <source>正在回播,请收听</source>
        <translation>正在回播,请收听</translation>
    </message>
    <message>
        <source>已经录制时间(秒):%1</source>
        <translation>已经录制时间(秒):%1</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>refused</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <source>no sound server</source>
        <translation>没有声音服务</translation>
    </message>
    <message>
        <source>no answer from the sound server in time</source>
        <translation>声音服务没有及时应答</translation>
    </message>
    <message>
        <source>the sound server went away</source>
        <translation>声音服务已断开</translation>
    </message>
</context>
<context>
    <name>Speakers</name>
    <message>
        <source>检查扬声器（用麦克风听左右声道）</source>
        <translation>检查扬声器（用麦克风听左右声道）</translation>
    </message>
    <message>
        <source>扬声器检查中，请保持安静…</source>
        <translation>扬声器检查中，请保持安静…</translation>
    </message>
    <message>
        <source>扬声器检查: 请先停止声道测试或录音测试</source>
        <translation>扬声器检查: 请先停止声道测试或录音测试</translation>
    </message>
    <message>
        <source>没有听到</source>
        <translation>没有听到</translation>
    </message>
    <message>
        <source>听到</source>
        <translation>听到</translation>
    </message>
    <message>
        <source>左声道</source>
        <translation>左声道</translation>
    </message>
    <message>
        <source>右声道</source>
        <translation>右声道</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>无法测量</source>
        <translation>无法测量</translation>
    </message>
    <message>
        <source>扬声器检查: 没有可用的声音服务</source>
        <translation>扬声器检查: 没有可用的声音服务</translation>
    </message>
    <message>
        <source>扬声器检查: 没有输出设备</source>
        <translation>扬声器检查: 没有输出设备</translation>
    </message>
    <message>
        <source>扬声器检查: 没有麦克风</source>
        <translation>扬声器检查: 没有麦克风</translation>
    </message>
    <message>
        <source>扬声器检查: 播放或录音失败</source>
        <translation>扬声器检查: 播放或录音失败</translation>
    </message>
    <message>
        <source>扬声器检查: 已取消</source>
        <translation>扬声器检查: 已取消</translation>
    </message>
</context>
</TS>
