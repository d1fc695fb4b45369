// FLAC files through libFLAC's stream decoder, fed from the image file; samples kept from
// the last decoded frame, so reads that follow one another decode each frame once. The
// frames are the truth: a seek that fails or lands on the wrong frame gives way to decoding
// on from the last frame known good, and a STREAMINFO whose length is not that of the
// frames fails the track at the file's end with both numbers. libFLAC is loaded when the
// first FLAC file is opened.
#include "cdclip/image/flac_audio.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <vector>

#include "base/sys/loaded_library.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {
namespace {

// The part of libFLAC that cdclip uses, loaded when the first FLAC file is opened: most
// copies read no FLAC file, and loading libFLAC (with libogg and libm) at every start
// would cost each of them.
struct Flac {
  decltype(&::FLAC__stream_decoder_new) FLAC__stream_decoder_new = nullptr;
  decltype(&::FLAC__stream_decoder_delete) FLAC__stream_decoder_delete = nullptr;
  decltype(&::FLAC__stream_decoder_set_md5_checking) FLAC__stream_decoder_set_md5_checking =
      nullptr;
  decltype(&::FLAC__stream_decoder_init_stream) FLAC__stream_decoder_init_stream = nullptr;
  decltype(&::FLAC__stream_decoder_process_until_end_of_metadata)
      FLAC__stream_decoder_process_until_end_of_metadata = nullptr;
  decltype(&::FLAC__stream_decoder_finish) FLAC__stream_decoder_finish = nullptr;
  decltype(&::FLAC__stream_decoder_get_state) FLAC__stream_decoder_get_state = nullptr;
  decltype(&::FLAC__stream_decoder_flush) FLAC__stream_decoder_flush = nullptr;
  decltype(&::FLAC__stream_decoder_process_single) FLAC__stream_decoder_process_single = nullptr;
  decltype(&::FLAC__stream_decoder_seek_absolute) FLAC__stream_decoder_seek_absolute = nullptr;
  decltype(&::FLAC__stream_decoder_get_decode_position) FLAC__stream_decoder_get_decode_position =
      nullptr;
  decltype(&::FLAC__StreamDecoderErrorStatusString) FLAC__StreamDecoderErrorStatusString = nullptr;
  std::string error;  // why it cannot be loaded; empty once loaded
};

const Flac& flac() {
  static const Flac loaded = [] {
    Flac f;
    f.error = sys::load_library(
        {CDCLIP_FLAC_SONAME},
        {TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_new),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_delete),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_set_md5_checking),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_init_stream),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_process_until_end_of_metadata),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_finish),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_get_state),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_flush),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_process_single),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_seek_absolute),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__stream_decoder_get_decode_position),
         TUNECUT_LIBRARY_SYMBOL(f, FLAC__StreamDecoderErrorStatusString)});
    return f;
  }();
  return loaded;
}

struct DeleteDecoder {
  void operator()(FLAC__StreamDecoder* d) const { flac().FLAC__stream_decoder_delete(d); }
};

class FlacAudio final : public DataFileAudio {
 public:
  explicit FlacAudio(std::unique_ptr<ImageBytes> file)
      : file_(std::move(file)), decoder_(flac().FLAC__stream_decoder_new()) {
    if (!decoder_) fail("cannot decode " + file_->name() + ": out of memory");
    flac().FLAC__stream_decoder_set_md5_checking(decoder_.get(), false);
    if (flac().FLAC__stream_decoder_init_stream(decoder_.get(), on_read, on_seek, on_tell,
                                                on_length, on_eof, on_write, on_metadata, on_error,
                                                this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      fail("cannot decode " + file_->name());
    if (!flac().FLAC__stream_decoder_process_until_end_of_metadata(decoder_.get()) || !has_info_)
      fail(file_->name() + " is no FLAC file cdclip can read" + error_detail());
    if (rate_ != sample_rate_hz || channels_ != channels || bits_ != bits_per_sample)
      fail("the FLAC file " + file_->name() + " holds " + std::to_string(rate_) + " Hz " +
           std::to_string(bits_) + "-bit audio of " + std::to_string(channels_) +
           " channels; cdclip reads 44.1 kHz 16-bit stereo audio");
    if (total_frames_ == 0)
      fail("the FLAC file " + file_->name() + " does not say how many samples it holds");
    error_.clear();
    if (!flac().FLAC__stream_decoder_get_decode_position(decoder_.get(), &first_frame_byte_))
      first_frame_byte_ = position_;
    good_ = {0, first_frame_byte_};
  }

  ~FlacAudio() override { flac().FLAC__stream_decoder_finish(decoder_.get()); }
  FlacAudio(const FlacAudio&) = delete;
  FlacAudio& operator=(const FlacAudio&) = delete;

  std::uint64_t bytes() const override { return total_frames_ * frame_bytes; }
  bool is_raw() const override { return false; }

  // Decodes the last sample that STREAMINFO gives, and checks that no frame follows it.
  std::string damaged_end() override {
    if (!end_checked_) {
      end_checked_ = true;
      std::vector<std::uint8_t> last(frame_bytes);
      try {
        read(bytes() - frame_bytes, last);
        // The frame of that sample must be the last one.
        const std::uint64_t held_end = held_first_ + held_.size() / frame_bytes;
        if (in_step_ && held_end >= total_frames_) {
          const std::uint64_t frames_end = decode_to_stream_end(held_end);
          if (frames_end != total_frames_) length_mismatch(frames_end);
        }
      } catch (const CdclipFailure& failure) {
        end_damage_ = failure.reason;
      }
    }
    return end_damage_;
  }

  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const std::uint64_t first = offset / frame_bytes;
    const std::uint64_t count = out.size() / frame_bytes;
    if (first > total_frames_ || count > total_frames_ - first)
      fail(file_->name() + " holds no sample " + std::to_string(first + count));
    std::uint64_t done = 0;
    while (done < count) {
      const std::uint64_t at = first + done;
      const std::uint64_t held_end = held_first_ + held_.size() / frame_bytes;
      if (at >= held_first_ && at < held_end) {
        const std::uint64_t n = std::min(count - done, held_end - at);
        std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>((at - held_first_) * frame_bytes),
                    n * frame_bytes, out.begin() + static_cast<std::ptrdiff_t>(done * frame_bytes));
        done += n;
      } else if (at == held_end && in_step_) {
        if (!decode_next(at)) {
          if (at < total_frames_) length_mismatch(at);
          error_ = "the file ends";
          failed_at(at);
        }
      } else {
        seek(at);
      }
    }
  }

 private:
  std::string error_detail() const { return error_.empty() ? "" : " (" + error_ + ")"; }

  [[noreturn]] void failed_at(std::uint64_t frame) {
    in_step_ = false;
    held_.clear();
    if (flac().FLAC__stream_decoder_get_state(decoder_.get()) == FLAC__STREAM_DECODER_SEEK_ERROR)
      flac().FLAC__stream_decoder_flush(decoder_.get());
    const std::string why = error_.empty() ? "the file is cut or damaged there" : error_;
    error_.clear();
    fail("cannot decode " + file_->name() + " at sample " + std::to_string(frame) + " (" + why +
         ")");
  }

  [[noreturn]] void length_mismatch(std::uint64_t frames_end) {
    fail("cannot decode " + file_->name() + " at sample " + std::to_string(frames_end) +
         " (its STREAMINFO gives " + std::to_string(total_frames_) + " samples, its frames hold " +
         std::to_string(frames_end) + ")");
  }

  // Decodes the frame that begins at sample `at`, the one after those held; false when
  // the stream ends cleanly there.
  bool decode_next(std::uint64_t at) {
    held_.clear();
    held_first_ = at;
    // A call may read a metadata block or lose sync without giving a frame; a few such
    // calls in a row mean a damaged file.
    for (int attempt = 0; attempt < 4 && held_.empty(); ++attempt) {
      if (!flac().FLAC__stream_decoder_process_single(decoder_.get()) || !error_.empty())
        failed_at(at);
      if (flac().FLAC__stream_decoder_get_state(decoder_.get()) ==
              FLAC__STREAM_DECODER_END_OF_STREAM &&
          held_.empty())
        return false;
    }
    if (held_.empty()) failed_at(at);
    note_good_point();
    return true;
  }

  // The decoder stands at a frame's end after held_: a point to decode on from.
  void note_good_point() {
    std::uint64_t byte = 0;
    if (flac().FLAC__stream_decoder_get_decode_position(decoder_.get(), &byte))
      good_ = {held_first_ + held_.size() / frame_bytes, byte};
  }

  // Decodes on from the frame that begins at sample `at` to the end of the stream; the
  // sample where the frames end.
  std::uint64_t decode_to_stream_end(std::uint64_t at) {
    while (decode_next(at)) at = held_first_ + held_.size() / frame_bytes;
    held_.clear();
    in_step_ = false;
    return at;
  }

  void seek(std::uint64_t at) {
    held_.clear();
    held_first_ = at;
    in_step_ = true;
    if (flac().FLAC__stream_decoder_seek_absolute(decoder_.get(), at) && error_.empty() &&
        !held_.empty()) {
      note_good_point();
      return;
    }
    // A seek table that lies, or a search that lands on the wrong frame: decode on from the
    // last frame known good before the sample, or from the first.
    error_.clear();
    const GoodPoint from = good_.sample <= at ? good_ : GoodPoint{0, first_frame_byte_};
    flac().FLAC__stream_decoder_flush(decoder_.get());
    position_ = from.byte;
    in_step_ = true;
    for (std::uint64_t next = from.sample;;) {
      if (!decode_next(next)) {
        if (next < total_frames_) length_mismatch(next);
        error_ = "the file ends";
        failed_at(at);
      }
      next = held_first_ + held_.size() / frame_bytes;
      if (at < next) break;
    }
  }

  static FlacAudio& self(void* data) { return *static_cast<FlacAudio*>(data); }

  static FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                               size_t* bytes, void* data) {
    FlacAudio& a = self(data);
    try {
      const std::size_t n = a.file_->read_at(a.position_, std::span(buffer, *bytes));
      a.position_ += n;
      *bytes = n;
    } catch (const CdclipFailure& failure) {
      a.error_ = failure.reason;
      *bytes = 0;
      return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                       : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderSeekStatus on_seek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                               void* data) {
    FlacAudio& a = self(data);
    if (offset > a.file_->size()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    a.position_ = offset;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
  }
  static FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                               void* data) {
    *offset = self(data).position_;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus on_length(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                   void* data) {
    *length = self(data).file_->size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool on_eof(const FLAC__StreamDecoder*, void* data) {
    FlacAudio& a = self(data);
    return a.position_ >= a.file_->size();
  }
  static FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder*,
                                                 const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data) {
    FlacAudio& a = self(data);
    const FLAC__FrameHeader& h = frame->header;
    // Each frame must carry CD audio and follow on from the samples before it.
    const std::uint64_t expected = a.held_first_ + a.held_.size() / frame_bytes;
    if (h.channels != channels || h.bits_per_sample != bits_per_sample ||
        h.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
        h.number.sample_number != expected) {
      a.error_ = "a frame out of place or of other audio";
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const std::size_t old = a.held_.size();
    a.held_.resize(old + std::size_t{h.blocksize} * frame_bytes);
    std::uint8_t* to = a.held_.data() + old;
    for (std::uint32_t i = 0; i < h.blocksize; ++i) {
      for (int c = 0; c < channels; ++c) {
        const auto sample = static_cast<std::uint16_t>(buffer[c][i]);
        *to++ = static_cast<std::uint8_t>(sample & 0xff);
        *to++ = static_cast<std::uint8_t>(sample >> 8);
      }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  static void on_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                          void* data) {
    FlacAudio& a = self(data);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    a.has_info_ = true;
    a.rate_ = metadata->data.stream_info.sample_rate;
    a.channels_ = metadata->data.stream_info.channels;
    a.bits_ = metadata->data.stream_info.bits_per_sample;
    a.total_frames_ = metadata->data.stream_info.total_samples;
  }
  static void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                       void* data) {
    FlacAudio& a = self(data);
    if (a.error_.empty()) a.error_ = (*flac().FLAC__StreamDecoderErrorStatusString)[status];
  }

  std::unique_ptr<ImageBytes> file_;
  std::unique_ptr<FLAC__StreamDecoder, DeleteDecoder> decoder_;
  std::uint64_t position_ = 0;  // where the decoder reads the file next
  bool has_info_ = false;
  unsigned rate_ = 0, channels_ = 0, bits_ = 0;
  std::uint64_t total_frames_ = 0;
  std::string error_;  // what libFLAC or the file said since the last call
  // The samples of the last decoded frame from sample held_first_ on; in_step_ when the
  // decoder stands right after them.
  std::vector<std::uint8_t> held_;
  std::uint64_t held_first_ = 0;
  bool in_step_ = true;
  // The first sample of a frame and where that frame begins in the file, to decode on
  // from when a seek fails; the first frame's place.
  struct GoodPoint {
    std::uint64_t sample = 0;
    std::uint64_t byte = 0;
  };
  GoodPoint good_;
  std::uint64_t first_frame_byte_ = 0;
  bool end_checked_ = false;
  std::string end_damage_;
};

}  // namespace

std::unique_ptr<DataFileAudio> open_flac_audio(std::unique_ptr<ImageBytes> file) {
  if (!flac().error.empty()) fail("cannot decode " + file->name() + ": " + flac().error);
  return std::make_unique<FlacAudio>(std::move(file));
}

}  // namespace tunecut::cdclip
