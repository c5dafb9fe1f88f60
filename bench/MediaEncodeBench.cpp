// The demo host's encode of a generated clip beside a plain transcode loop
// written straight on the media libraries, with the same settings, in the
// same run: what the host adds (its reader and writer, progress and cancel
// checks, the partial output moved into place, the job's thread and
// messages) is the difference.
//
// Run: build/default/bench/media_encode_bench. Two clips, by the benchmark's
// argument: 0, a 720p one (2 s, 1280 x 720, a moving test pattern with a
// tone, MPEG-4 part 2 and PCM in MOV); 1, a 1080p interlaced one (2 s,
// 1920 x 1080, top field first, a bar moving between the fields, MPEG-4 part
// 2 in MOV, no sound). Each is encoded with the "H.264 1080p" preset (its
// encoders, options and 1920 x 1080 bound: both keep their size), one thread
// each; the host's picture goes through its filter graph, and the plain loop
// deinterlaces the interlaced clip with the same filter. Each iteration's
// time is the processor time the whole process spent on it (every thread's),
// which the load of a shared machine disturbs far less than the time on the
// clock. Compare BM_DemoHostEncode/<clip> with
// BM_Floor_PlainLibavTranscode/<clip>.
//
// BM_CancelLatency/<preset> is the time on the clock from a cancel request in
// the middle of an encode until the encode has returned, its partial output
// removed, for each video preset at its full frame and with the threads one
// job alone gets. Its floor, BM_Floor_OneFrameOnOneThread/<preset>, is the
// time one frame of the same encode takes on one thread (the whole encode's
// time over its frames, with one thread): the encoders hand each frame to one
// of their threads, and a cancel waits for the frames in hand to be done.

#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <TRN/InterfaceRef.h>
#include <qelcore/utility/ImmutableString.h>

#include "FloorRatioReporter.h"
#include "PictureSource.h"
#include "batch/BuiltInPresets.h"
#include "batch/EncodingJob.h"
#include "batch/JobParallelism.h"
#include "batch/MediaEncode.h"
#include "batch/media/TestPatternClip.h"
#include "host/HostText.h"

namespace {

namespace fs = std::filesystem;

// The preset's settings at the benchmark's thread count.
ozrin::media::OutputSettings BenchSettings() {
  ozrin::media::OutputSettings settings = ozrin::DefaultPreset().output;
  settings.threads = 1;
  return settings;
}

// The clips of the host's encode and its floor, by the benchmark's argument.
constexpr const char* kClipNames[] = {"720p", "1080i"};

struct Fixture {
  static constexpr double kFullFrameSeconds = 2;
  static constexpr int kFullFrameRate = 25;

  fs::path folder;
  fs::path clips[2];       // by kClipNames
  fs::path fullFrameClip;  // at the presets' own frame, for the cancel

  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

 private:
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "ozr-media-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the benchmark's folder");
    folder = pattern;
    clips[0] = folder / "720p.mov";
    ozrin::media::WriteTestPatternClip(clips[0], {.seconds = 2, .width = 1280, .height = 720});
    clips[1] = folder / "1080i.mov";
    ozr::testing::WritePictureSource(clips[1],
                                     {.width = 1920, .height = 1080, .frames = 50, .interlaced = true});
    fullFrameClip = folder / "full-frame.mov";
    ozrin::media::WriteTestPatternClip(
        fullFrameClip,
        {.seconds = kFullFrameSeconds, .width = 1920, .height = 1080, .framesPerSecond = kFullFrameRate});
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

double ProcessSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Check(int result, const char* step) {
  if (result < 0) throw std::runtime_error(step);
}

// The floor: the usual transcode loop of the libraries' examples, nothing
// more. Decode each packet, scale each picture, resample the sound into a
// queue cut into the encoder's frames, encode, mux; flush at the end.
class PlainTranscode {
 public:
  PlainTranscode(const fs::path& source, const fs::path& output, const ozrin::media::OutputSettings& settings) {
    Check(avformat_open_input(&in_, source.c_str(), nullptr, nullptr), "open");
    Check(avformat_find_stream_info(in_, nullptr), "stream info");
    videoIn_ = av_find_best_stream(in_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIn_ = av_find_best_stream(in_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    videoDec_ = OpenDecoder(in_->streams[videoIn_]);
    if (audioIn_ >= 0) audioDec_ = OpenDecoder(in_->streams[audioIn_]);

    Check(avformat_alloc_output_context2(&out_, nullptr, nullptr, output.c_str()), "output");
    const ozrin::media::VideoSettings& video = *settings.video;
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(video.encoder.c_str());
    videoEnc_ = avcodec_alloc_context3(videoCodec);
    // The picture keeps its size inside the preset's bound.
    videoEnc_->width = std::min(video.width, videoDec_->width);
    videoEnc_->height = std::min(video.height, videoDec_->height);
    videoEnc_->sample_aspect_ratio = {1, 1};
    videoEnc_->pix_fmt = AV_PIX_FMT_YUV420P;
    const AVRational rate = av_guess_frame_rate(in_, in_->streams[videoIn_], nullptr);
    videoEnc_->framerate = rate;
    videoEnc_->time_base = av_inv_q(rate);
    videoEnc_->thread_count = settings.threads;
    videoEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : video.options) av_dict_set(&options, name.c_str(), value.c_str(), 0);
    Check(avcodec_open2(videoEnc_, videoCodec, &options), "video encoder");
    av_dict_free(&options);
    videoOut_ = avformat_new_stream(out_, nullptr);
    videoOut_->time_base = videoEnc_->time_base;
    avcodec_parameters_from_context(videoOut_->codecpar, videoEnc_);

    if (audioDec_) {
      const ozrin::media::AudioSettings& audio = *settings.audio;
      const AVCodec* audioCodec = avcodec_find_encoder_by_name(audio.encoder.c_str());
      audioEnc_ = avcodec_alloc_context3(audioCodec);
      audioEnc_->sample_fmt = audioCodec->sample_fmts[0];
      audioEnc_->sample_rate = audio.sampleRate;
      av_channel_layout_default(&audioEnc_->ch_layout, audio.channels);
      audioEnc_->time_base = {1, audio.sampleRate};
      audioEnc_->bit_rate = audio.bitRate;
      audioEnc_->thread_count = settings.threads;
      audioEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      Check(avcodec_open2(audioEnc_, audioCodec, nullptr), "audio encoder");
      audioOut_ = avformat_new_stream(out_, nullptr);
      audioOut_->time_base = audioEnc_->time_base;
      avcodec_parameters_from_context(audioOut_->codecpar, audioEnc_);
    }
    if (videoDec_->width != videoEnc_->width || videoDec_->height != videoEnc_->height ||
        videoDec_->pix_fmt != videoEnc_->pix_fmt)
      scaler_ = sws_getContext(videoDec_->width, videoDec_->height, videoDec_->pix_fmt, videoEnc_->width,
                               videoEnc_->height, videoEnc_->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (audioDec_) {
      Check(swr_alloc_set_opts2(&resampler_, &audioEnc_->ch_layout, audioEnc_->sample_fmt, audioEnc_->sample_rate,
                                &audioDec_->ch_layout, audioDec_->sample_fmt, audioDec_->sample_rate, 0, nullptr),
            "resampler");
      Check(swr_init(resampler_), "resampler");
      fifo_ = av_audio_fifo_alloc(audioEnc_->sample_fmt, audioEnc_->ch_layout.nb_channels, audioEnc_->frame_size);
    }
    scaled_ = av_frame_alloc();
    scaled_->format = videoEnc_->pix_fmt;
    scaled_->width = videoEnc_->width;
    scaled_->height = videoEnc_->height;
    Check(av_frame_get_buffer(scaled_, 0), "frame");
    sound_ = av_frame_alloc();
    Check(avio_open(&out_->pb, output.c_str(), AVIO_FLAG_WRITE), "output file");
    Check(avformat_write_header(out_, nullptr), "header");
  }

  ~PlainTranscode() {
    avfilter_graph_free(&deinterlacer_);
    av_frame_free(&deinterlaced_);
    av_frame_free(&scaled_);
    av_frame_free(&sound_);
    if (fifo_) av_audio_fifo_free(fifo_);
    swr_free(&resampler_);
    sws_freeContext(scaler_);
    avcodec_free_context(&videoDec_);
    avcodec_free_context(&audioDec_);
    avcodec_free_context(&videoEnc_);
    avcodec_free_context(&audioEnc_);
    avformat_close_input(&in_);
    avio_closep(&out_->pb);
    avformat_free_context(out_);
  }

  void Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(in_, packet) >= 0) {
      if (packet->stream_index == videoIn_) Decode(videoDec_, packet, frame, true);
      if (packet->stream_index == audioIn_) Decode(audioDec_, packet, frame, false);
      av_packet_unref(packet);
    }
    Decode(videoDec_, nullptr, frame, true);
    if (deinterlacer_) {
      Check(av_buffersrc_add_frame(deinterlacerIn_, nullptr), "deinterlace");
      EncodeDeinterlaced();
    }
    Encode(videoEnc_, videoOut_, nullptr);
    if (audioDec_) {
      Decode(audioDec_, nullptr, frame, false);
      EncodeSound(true);
      Encode(audioEnc_, audioOut_, nullptr);
    }
    Check(av_write_trailer(out_), "trailer");
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

 private:
  static AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    Check(avcodec_open2(decoder, codec, nullptr), "decoder");
    return decoder;
  }

  void Decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, bool video) {
    Check(avcodec_send_packet(decoder, packet), "decode");
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      if (video) {
        frame->pts =
            av_rescale_q(frame->best_effort_timestamp, in_->streams[videoIn_]->time_base, videoEnc_->time_base);
        if (frame->interlaced_frame && !deinterlacer_) MakeDeinterlacer(*frame);
        if (deinterlacer_) {
          Check(av_buffersrc_add_frame(deinterlacerIn_, frame), "deinterlace");
          EncodeDeinterlaced();
        } else {
          EncodePicture(frame);
        }
      } else {
        uint8_t** converted = nullptr;
        const int room = swr_get_out_samples(resampler_, frame->nb_samples);
        av_samples_alloc_array_and_samples(&converted, nullptr, audioEnc_->ch_layout.nb_channels, room,
                                           audioEnc_->sample_fmt, 0);
        const int got = swr_convert(resampler_, converted, room, const_cast<const uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), got);
        av_freep(&converted[0]);
        av_freep(&converted);
        EncodeSound(false);
      }
      av_frame_unref(frame);
    }
  }

  // The deinterlacer the host uses, alone in a graph.
  void MakeDeinterlacer(const AVFrame& frame) {
    deinterlacer_ = avfilter_graph_alloc();
    deinterlacer_->nb_threads = 1;
    const std::string source = "video_size=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                               ":pix_fmt=" + std::to_string(frame.format) + ":time_base=" +
                               std::to_string(videoEnc_->time_base.num) + "/" +
                               std::to_string(videoEnc_->time_base.den) + ":pixel_aspect=1/1";
    AVFilterContext* bwdif = nullptr;
    Check(avfilter_graph_create_filter(&deinterlacerIn_, avfilter_get_by_name("buffer"), "in", source.c_str(),
                                       nullptr, deinterlacer_),
          "deinterlace");
    Check(avfilter_graph_create_filter(&bwdif, avfilter_get_by_name("bwdif"), "bwdif",
                                       "mode=send_frame:parity=auto:deint=interlaced", nullptr, deinterlacer_),
          "deinterlace");
    Check(avfilter_graph_create_filter(&deinterlacerOut_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                       nullptr, deinterlacer_),
          "deinterlace");
    Check(avfilter_link(deinterlacerIn_, 0, bwdif, 0), "deinterlace");
    Check(avfilter_link(bwdif, 0, deinterlacerOut_, 0), "deinterlace");
    Check(avfilter_graph_config(deinterlacer_, nullptr), "deinterlace");
    deinterlaced_ = av_frame_alloc();
  }

  void EncodeDeinterlaced() {
    while (av_buffersink_get_frame(deinterlacerOut_, deinterlaced_) >= 0) {
      deinterlaced_->pts = av_rescale_q(deinterlaced_->pts, av_buffersink_get_time_base(deinterlacerOut_),
                                        videoEnc_->time_base);
      EncodePicture(deinterlaced_);
      av_frame_unref(deinterlaced_);
    }
  }

  void EncodePicture(AVFrame* picture) {
    if (!scaler_) {
      Encode(videoEnc_, videoOut_, picture);
      return;
    }
    Check(av_frame_make_writable(scaled_), "frame");
    sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, scaled_->data, scaled_->linesize);
    scaled_->pts = picture->pts;
    Encode(videoEnc_, videoOut_, scaled_);
  }

  void EncodeSound(bool all) {
    while (av_audio_fifo_size(fifo_) >= audioEnc_->frame_size || (all && av_audio_fifo_size(fifo_) > 0)) {
      sound_->nb_samples = std::min(av_audio_fifo_size(fifo_), audioEnc_->frame_size);
      sound_->format = audioEnc_->sample_fmt;
      sound_->sample_rate = audioEnc_->sample_rate;
      av_channel_layout_copy(&sound_->ch_layout, &audioEnc_->ch_layout);
      Check(av_frame_get_buffer(sound_, 0), "frame");
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), sound_->nb_samples);
      sound_->pts = samples_;
      samples_ += sound_->nb_samples;
      Encode(audioEnc_, audioOut_, sound_);
      av_frame_unref(sound_);
    }
  }

  void Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
    Check(avcodec_send_frame(encoder, frame), "encode");
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(out_, packet), "write");
    }
    av_packet_free(&packet);
  }

  AVFormatContext* in_ = nullptr;
  AVFormatContext* out_ = nullptr;
  int videoIn_ = -1;
  int audioIn_ = -1;
  AVCodecContext* videoDec_ = nullptr;
  AVCodecContext* audioDec_ = nullptr;
  AVCodecContext* videoEnc_ = nullptr;
  AVCodecContext* audioEnc_ = nullptr;
  AVStream* videoOut_ = nullptr;
  AVStream* audioOut_ = nullptr;
  SwsContext* scaler_ = nullptr;  // none when the picture keeps its size and format
  AVFilterGraph* deinterlacer_ = nullptr;  // made at the first interlaced picture
  AVFilterContext* deinterlacerIn_ = nullptr;
  AVFilterContext* deinterlacerOut_ = nullptr;
  AVFrame* deinterlaced_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* scaled_ = nullptr;
  AVFrame* sound_ = nullptr;
  std::int64_t samples_ = 0;
};

void BM_Floor_PlainLibavTranscode(benchmark::State& state) {
  const Fixture& fixture = Fixture::Get();
  const ozrin::media::OutputSettings settings = BenchSettings();
  const fs::path output = fixture.folder / "floor.mp4";
  for (auto _ : state) {
    const double started = ProcessSeconds();
    {
      PlainTranscode transcode(fixture.clips[state.range(0)], output, settings);
      transcode.Run();
    }
    state.SetIterationTime(ProcessSeconds() - started);
  }
  state.SetLabel(kClipNames[state.range(0)]);
}
BENCHMARK(BM_Floor_PlainLibavTranscode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DemoHostEncode(benchmark::State& state) {
  const Fixture& fixture = Fixture::Get();
  const ozrin::media::OutputSettings settings = BenchSettings();
  const fs::path output = fixture.folder / "host.mp4";
  const auto station = qelcore::utility::ImmutableString::CreateStatic("media-bench.job");
  for (auto _ : state) {
    const double started = ProcessSeconds();
    TRN::InterfaceRef<ozrin::EncodingJob> job(
        new ozrin::EncodingJob(station, u"Encoding clip.mov (1 of 1)", settings, fixture.clips[state.range(0)], output));
    job->Start();
    job->WaitUntilEnded();
    state.SetIterationTime(ProcessSeconds() - started);
    if (job->Result().status != ozrin::EncodeResult::Status::kDone) {
      state.SkipWithError(job->Result().error.c_str());
      break;
    }
    // The host never moves an output over a file that is there: the next
    // iteration needs the name free again (outside the timed part).
    fs::remove(output);
  }
  state.SetLabel(kClipNames[state.range(0)]);
}
BENCHMARK(BM_DemoHostEncode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The video presets, by the benchmark's argument.
constexpr const char* kVideoPresets[] = {"H.264 1080p", "HEVC-Master", "ProRes 422 HQ"};

const ozrin::BuiltInPreset& VideoPreset(const benchmark::State& state) {
  const ozrin::BuiltInPreset* preset = ozrin::FindBuiltInPreset(kVideoPresets[state.range(0)]);
  if (preset == nullptr) throw std::runtime_error("no such preset");
  return *preset;
}

ozrin::media::OutputSettings FullFrameSettings(const benchmark::State& state, int threads) {
  ozrin::media::OutputSettings settings = VideoPreset(state).output;
  settings.threads = threads;
  return settings;
}

// A file in the fixture's folder, with the extension of the preset's files.
fs::path PresetOutput(const benchmark::State& state, const std::string& stem) {
  return Fixture::Get().folder / (stem + "." + ozrin::Utf8(VideoPreset(state).extension));
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Floor_OneFrameOnOneThread(benchmark::State& state) {
  const Fixture& fixture = Fixture::Get();
  const ozrin::media::OutputSettings settings = FullFrameSettings(state, 1);
  const fs::path output = PresetOutput(state, "whole");
  const std::atomic<bool> notCancelled{false};
  for (auto _ : state) {
    const Clock::time_point started = Clock::now();
    const ozrin::EncodeResult result =
        ozrin::MediaEncode(settings, fixture.fullFrameClip, output, notCancelled, [](double, double, std::uint64_t) {});
    state.SetIterationTime(SecondsSince(started) / (Fixture::kFullFrameSeconds * Fixture::kFullFrameRate));
    if (result.status != ozrin::EncodeResult::Status::kDone) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    fs::remove(output);
  }
  state.SetLabel(kVideoPresets[state.range(0)]);
}
BENCHMARK(BM_Floor_OneFrameOnOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_CancelLatency(benchmark::State& state) {
  const Fixture& fixture = Fixture::Get();
  const ozrin::media::OutputSettings settings = FullFrameSettings(state, ozrin::EncoderThreadsPerJob(1));
  const fs::path output = PresetOutput(state, "cancelled");
  for (auto _ : state) {
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> halfWay{false};
    std::atomic<bool> ended{false};  // an encode that fails early never gets half-way
    ozrin::EncodeResult result;
    std::thread encode([&] {
      result = ozrin::MediaEncode(settings, fixture.fullFrameClip, output, cancelRequested,
                                  [&](double encoded, double total, std::uint64_t) {
                                    if (encoded >= total / 2) halfWay = true;
                                  });
      ended = true;
    });
    while (!halfWay && !ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const Clock::time_point requested = Clock::now();
    cancelRequested = true;
    encode.join();
    state.SetIterationTime(SecondsSince(requested));
    if (result.status != ozrin::EncodeResult::Status::kCancelled) {
      state.SkipWithError(result.status == ozrin::EncodeResult::Status::kDone ? "the encode was not cancelled"
                                                                              : result.error.c_str());
      break;
    }
  }
  state.SetLabel(kVideoPresets[state.range(0)]);
}
BENCHMARK(BM_CancelLatency)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  // Repetitions of the two are interleaved, so that a change in the machine's
  // load during the run falls on both alike. A flag given on the command line
  // comes later and wins.
  std::vector<char*> arguments(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char repetitions[] = "--benchmark_repetitions=9";
  arguments.insert(arguments.begin() + 1, {interleaving, repetitions});
  int argumentCount = static_cast<int>(arguments.size());
  benchmark::Initialize(&argumentCount, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data())) return 1;
  Fixture::Get();
  ozr::bench::FloorRatioReporter reporter(std::vector<ozr::bench::FloorRatioReporter::Pair>{
      {"BM_DemoHostEncode/0/manual_time", "BM_Floor_PlainLibavTranscode/0/manual_time"},
      {"BM_DemoHostEncode/1/manual_time", "BM_Floor_PlainLibavTranscode/1/manual_time"},
      {"BM_CancelLatency/0/iterations:5/manual_time", "BM_Floor_OneFrameOnOneThread/0/iterations:2/manual_time"},
      {"BM_CancelLatency/1/iterations:5/manual_time", "BM_Floor_OneFrameOnOneThread/1/iterations:2/manual_time"},
      {"BM_CancelLatency/2/iterations:5/manual_time", "BM_Floor_OneFrameOnOneThread/2/iterations:2/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
