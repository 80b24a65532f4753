/*
 * Holds the starting set of clip templates as one JSON array built into the program, so no
 * separate file has to be found for it. The function hands out a view of that text and parses
 * nothing; a mistake in the JSON therefore still builds and shows only when a caller parses it.
 * Each element is one template: a slug and the texts that describe it, then settings such as
 * caption style, pace, clip length and aspect ratios.
 */
#include "library/database.h"

namespace quesk::library {

// The templates that every opening writes into the store, in row order.
std::string_view built_in_templates_text() {
  // The raw string ends only at a closing parenthesis followed by json and a quote, so quotes and
  // brackets inside need no escapes. A C++ comment put among the entries would become part of the
  // text, and JSON has no comments. The view points at a literal, which lives as long as the
  // program, so callers need not copy it. The keys are not uniform: youtube-shorts has no layout
  // while the other seven have one, so code that reads an entry cannot count on that key. Only
  // cinematic turns subject_tracking off.
  return R"json(
[
  {
    "slug": "bold-social",
    "name": "Bold Social",
    "description": "Short, engaging clips for TikTok, Reels and Shorts. Built to hold attention in the first three seconds.",
    "category": "social",
    "preset": "podcast",
    "caption_style": "bold_social",
    "captions": true,
    "pace": "fast",
    "clip_length": "short",
    "aspect_ratios": ["9:16"],
    "layout": "active_speaker",
    "subject_tracking": true,
    "platforms": ["TikTok", "Reels", "Shorts"]
  },
  {
    "slug": "podcast-highlights",
    "name": "Podcast Highlights",
    "description": "The moments worth pulling out of a long conversation.",
    "category": "podcast",
    "preset": "podcast",
    "caption_style": "clean",
    "captions": true,
    "pace": "natural",
    "clip_length": "medium",
    "aspect_ratios": ["9:16", "1:1"],
    "layout": "active_speaker",
    "subject_tracking": true,
    "platforms": ["Shorts", "Reels", "LinkedIn"]
  },
  {
    "slug": "gaming-moments",
    "name": "Gaming Moments",
    "description": "Scored on what is happening on screen rather than on what is said.",
    "category": "gaming",
    "preset": "gaming",
    "caption_style": "neon",
    "captions": true,
    "pace": "aggressive",
    "clip_length": "short",
    "aspect_ratios": ["9:16"],
    "layout": "action_crop",
    "subject_tracking": true,
    "platforms": ["TikTok", "Shorts", "Twitch"]
  },
  {
    "slug": "product-showcase",
    "name": "Product Showcase",
    "description": "For a demo or a walkthrough, where the screen matters as much as the speaker.",
    "category": "business",
    "preset": "demo",
    "caption_style": "headline",
    "captions": true,
    "pace": "natural",
    "clip_length": "medium",
    "aspect_ratios": ["9:16", "16:9"],
    "layout": "action_over_frame",
    "subject_tracking": true,
    "platforms": ["LinkedIn", "YouTube", "Reels"]
  },
  {
    "slug": "motivational",
    "name": "Motivational",
    "description": "One idea, landing at once, with the words drawn large.",
    "category": "social",
    "preset": "vlog",
    "caption_style": "contrast",
    "captions": true,
    "pace": "fast",
    "clip_length": "short",
    "aspect_ratios": ["9:16"],
    "layout": "active_speaker",
    "subject_tracking": true,
    "platforms": ["TikTok", "Reels", "Shorts"]
  },
  {
    "slug": "youtube-shorts",
    "name": "YouTube Shorts",
    "description": "Vertical, under a minute, captioned throughout.",
    "category": "marketing",
    "preset": "vlog",
    "caption_style": "karaoke",
    "captions": true,
    "pace": "fast",
    "clip_length": "short",
    "aspect_ratios": ["9:16"],
    "subject_tracking": true,
    "platforms": ["Shorts"]
  },
  {
    "slug": "educational",
    "name": "Educational",
    "description": "A claim and the support for it, with room to build.",
    "category": "education",
    "preset": "educational",
    "caption_style": "subtitle",
    "captions": true,
    "pace": "natural",
    "clip_length": "long",
    "aspect_ratios": ["9:16", "16:9"],
    "layout": "active_speaker",
    "subject_tracking": true,
    "platforms": ["YouTube", "LinkedIn"]
  },
  {
    "slug": "cinematic",
    "name": "Cinematic",
    "description": "Whole frame, letterboxed, with the words kept out of the picture.",
    "category": "marketing",
    "preset": "music",
    "caption_style": "centred",
    "captions": true,
    "pace": "natural",
    "clip_length": "medium",
    "aspect_ratios": ["16:9", "9:16"],
    "layout": "letterbox",
    "subject_tracking": false,
    "platforms": ["YouTube", "X"]
  }
]
)json";
}

}  // namespace quesk::library
