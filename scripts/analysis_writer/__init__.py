"""analysis_writer - the pieces of scripts/generate_analyses.py: the spelling of the
language, expressions, models, requests, data and mistakes of a generated analysis."""
