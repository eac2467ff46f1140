// The program's own texts, UTF-8.
#pragma once

#include <string_view>

namespace melodane::text {

inline constexpr std::string_view kTitle = "Melodane";
inline constexpr std::string_view kSettingsFileName = "sysmp3.ini";
inline constexpr std::string_view kNewSettingsFile = "[MP3]\r\n\r\n";
inline constexpr std::string_view kSection = "MP3";
inline constexpr std::string_view kSongPattern = "*.mp3";

inline constexpr std::string_view kReady = "就绪！";
inline constexpr std::string_view kCurrentFile = "当前文件:";
inline constexpr std::string_view kStopped = "状态:停止";
inline constexpr std::string_view kPausedStatus = "状态:暂停";
inline constexpr std::string_view kNowPlaying = "正在播放：";
inline constexpr std::string_view kNowPlayingGap = "   ";
inline constexpr std::string_view kCannotPlay = "无法播放：";
inline constexpr std::string_view kNoSoundOutput = "无法播放：没有声音输出";
inline constexpr std::string_view kKeysTaken = " 被占用";
inline constexpr std::string_view kNoHotKeys = "全局热键不可用";
// Where the desktop gives no program its keys: how to reach the program all the same.
inline constexpr std::string_view kBindCommandsHint =
    "在桌面的键盘设置中把按键绑定到命令：melodane --play-stop、--pause-continue、--next、"
    "--previous、--fade-out、--stop、--volume-up、--volume-down、--dip。\n"
    "GNOME: Settings → Keyboard → Custom Shortcuts → melodane --play-stop";
// The FOLDER a Windows start was given is not one.
inline constexpr std::string_view kNotAFolder = "不是文件夹：";

inline constexpr std::string_view kPlay = "播放";
inline constexpr std::string_view kStop = "停止";
inline constexpr std::string_view kPause = "暂停";
inline constexpr std::string_view kContinue = "继续";

inline constexpr std::string_view kAutoPlay = "自动播放";
inline constexpr std::string_view kManualPlay = "手动播放";
inline constexpr std::string_view kUnknownMode = "未知";
inline constexpr std::string_view kNoMode = "0";
inline constexpr std::string_view kAutoValue = "0";
inline constexpr std::string_view kManualValue = "1";
// The mark holds for this run only: the settings file did not take it.
inline constexpr std::string_view kModeNotSaved = "模式未保存：";
// The settings file is there but cannot be read: every song shows automatic play.
inline constexpr std::string_view kSettingsUnreadable = "设置文件无法读取";

// The large display.
inline constexpr std::string_view kDisplayItem = "大屏显示";
inline constexpr std::string_view kDisplayTitle = "Melodane — 大屏";
inline constexpr std::string_view kNextSong = "下一首：";
inline constexpr std::string_view kFollowsByItself = "（自动）";
inline constexpr std::string_view kWaitsForOperator = "（手动）";
inline constexpr std::string_view kNoNextSong = "下一首：—";
inline constexpr std::string_view kChainLeft = "连播剩余：";
// The chain's length while a following song's length is still being read.
inline constexpr std::string_view kChainUnknown = "—";

// The operator's own settings, a section of the settings file beside the songs'.
inline constexpr std::string_view kOperatorSection = "Melodane";
inline constexpr std::string_view kFadeOutSetting = "FadeOut";
inline constexpr std::string_view kOutputSetting = "Output";
inline constexpr std::string_view kLevelSetting = "Level";
inline constexpr std::string_view kLevelLabel = "响度统一";
inline constexpr std::string_view kLevelOff = "关";
inline constexpr std::string_view kLufs = " LUFS";

// The show check.
inline constexpr std::string_view kShowCheckTitle = "Melodane — 演出检查";
inline constexpr std::string_view kShowCheckItem = "演出检查";
inline constexpr std::string_view kShowCheckStatus = "演出检查：";  // + N + kProblems
inline constexpr std::string_view kProblems = " 个问题";
inline constexpr std::string_view kCheckedPrefix = "已检查 ";  // + n + " / " + N + " 首"
inline constexpr std::string_view kCheckedSuffix = " 首";
inline constexpr std::string_view kCannotPlayAdvice = " —— 请换一个能播放的文件";
inline constexpr std::string_view kDamagedFrom = " 从 ";  // name + … + mm:ss
inline constexpr std::string_view kDamagedAdvice = " 起损坏 —— 请换一个完好的文件";
inline constexpr std::string_view kSilentStart = " 开头静音 ";  // name + … + N 秒
inline constexpr std::string_view kSilentStartAdvice = " 秒 —— 请剪掉开头的静音";
inline constexpr std::string_view kSilentEnd = " 结尾静音 ";
inline constexpr std::string_view kSilentEndAdvice = " 秒 —— 请剪掉结尾的静音";
inline constexpr std::string_view kLouder = " 比其他歌曲响 ";  // name + … + N LU
inline constexpr std::string_view kQuieter = " 比其他歌曲轻 ";
inline constexpr std::string_view kLoudnessAdvice = " LU —— 请在设置中开启响度统一";
inline constexpr std::string_view kClips =
    " 的峰值超过 0 dBTP，会失真 —— 请开启响度统一或换一个文件";
inline constexpr std::string_view kNameNotKept =
    "：sysmp3.ini 记不住这个名字的播放方式 —— 请改名，去掉 = ; [ 和首尾空格";
inline constexpr std::string_view kShowSongs = "共 ";  // + N + " 首，总时长 " + t
inline constexpr std::string_view kShowTotal = " 首，总时长 ";
inline constexpr std::string_view kChainPrefix = "自动连播：";  // first → last，N 首，t
inline constexpr std::string_view kChainArrow = " → ";
inline constexpr std::string_view kSetupKeysAdvice = " —— 请在设置中换一个按键";
inline constexpr std::string_view kSetupSettingAdvice = " —— 请在设置中改正";
inline constexpr std::string_view kSetupOutputAdvice = " —— 请接上设备，或在设置中另选输出";
inline constexpr std::string_view kSetupUnreadableAdvice =
    " —— 请检查 sysmp3.ini 能否读写（不是文件夹、没有只读）";
inline constexpr std::string_view kAdviceDash = " —— ";
inline constexpr std::string_view kBadKeySetting = "按键设置无效：";
inline constexpr std::string_view kBadSetting = "设置无效：";
inline constexpr std::string_view kOutputMissing = "找不到输出设备，改用默认输出";
inline constexpr std::string_view kSettingsNotSaved = "设置未保存";

inline constexpr std::string_view kPlayStopCommand = "播放/停止";
inline constexpr std::string_view kPauseContinueCommand = "暂停/继续";
inline constexpr std::string_view kPreviousCommand = "上一首";
inline constexpr std::string_view kNextCommand = "下一首";
inline constexpr std::string_view kFadeOutCommand = "淡出停止";
inline constexpr std::string_view kDisplayCommand = "大屏显示";
inline constexpr std::string_view kVolumeUpCommand = "音量增大";
inline constexpr std::string_view kVolumeDownCommand = "音量减小";
inline constexpr std::string_view kDipCommand = "压低/恢复";

// The hall's sound: the master level ("音量 −6 dB"), the dip, the fade's curve.
inline constexpr std::string_view kVolumeSetting = "Volume";
inline constexpr std::string_view kDipLevelSetting = "DipLevel";
inline constexpr std::string_view kDipTimeSetting = "DipTime";
inline constexpr std::string_view kFadeCurveSetting = "FadeCurve";
inline constexpr std::string_view kEvenCurve = "Even";
inline constexpr std::string_view kLinearCurve = "Linear";
inline constexpr std::string_view kVolumePrefix = "音量 ";
inline constexpr std::string_view kMinus = "−";
inline constexpr std::string_view kDecibels = " dB";
inline constexpr std::string_view kDipped = "压低";
inline constexpr std::string_view kPeak = "峰值 ";
inline constexpr std::string_view kLoudness = "响度 ";
inline constexpr std::string_view kDbfs = " dBFS";

// The settings dialog.
inline constexpr std::string_view kSettingsItem = "设置…";
inline constexpr std::string_view kSettingsTitle = "设置";
inline constexpr std::string_view kFadeOutLabel = "淡出时间（秒）";
inline constexpr std::string_view kKeysLabel = "按键";
inline constexpr std::string_view kOutputLabel = "声音输出";
inline constexpr std::string_view kVolumeLabel = "音量（dB）";
inline constexpr std::string_view kDipLevelLabel = "压低音量（dB）";
inline constexpr std::string_view kDipTimeLabel = "压低时间（秒）";
inline constexpr std::string_view kFadeCurveLabel = "淡出曲线";
inline constexpr std::string_view kEvenCurveChoice = "均匀（dB）";
inline constexpr std::string_view kLinearCurveChoice = "线性";
inline constexpr std::string_view kDefaultOutput = "默认输出";
inline constexpr std::string_view kNoKey = "无";
inline constexpr std::string_view kPressAKey = "请按键…";
// "F9 已用于 播放/停止：交换？"
inline constexpr std::string_view kKeyInUse = " 已用于 ";
inline constexpr std::string_view kSwapQuestion = "：交换？";
inline constexpr std::string_view kSwap = "交换";
// After OK: the commands that had a key and have none now.
inline constexpr std::string_view kCommandsWithoutKey = "无按键：";
// Two entries of the section name one key: the later one keeps its default.
inline constexpr std::string_view kDuplicateKeys = "按键重复：";
inline constexpr std::string_view kRestoreDefaults = "恢复默认";
inline constexpr std::string_view kOk = "确定";
inline constexpr std::string_view kCancel = "取消";

}  // namespace melodane::text
