/*
 * Describes the image commands and adds example texts to some of them. List and GetLatestByFamily
 * have no entry, yet both exist as commands, since an entry adds to a method's command and is not
 * what creates it.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable ImageService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.ImageService";
  // The examples repeat this word literally, so they must change along with it.
  t.use = "image";
  // A method with several examples keeps them in one string: the lone "\n" literal between two
  // blocks prints the blank line that separates them. Quotes inside the text are escaped, so the
  // platform lists stay quoted when the command is copied. ListPublic reads one page per run and
  // refuses --all; to go on, pass the next_page_token of one reply as --page-token in the next
  // run, for example page-2 after the first page.
  t.methods = {
      WithExample("Get",
                  "**Get an image**\n"
                  "```\n"
                  "tarvix compute image get computeimage-e***\n"
                  "```"),
      WithExample("Create",
                  "**Create an image from an object in a bucket**\n"
                  "```\n"
                  "tarvix compute image create \\\n"
                  "   --name <image_name> \\\n"
                  "   --source-storage-bucket-name <bucket_name> \\\n"
                  "   --source-storage-object-name <object_name>\n"
                  "```\n"
                  "\n"
                  "**Create an image with source and metadata options**\n"
                  "```\n"
                  "tarvix compute image create \\\n"
                  "   --name <image_name> \\\n"
                  "   --source-disk-id <disk_ID> \\\n"
                  "   --parent-id <project_ID> \\\n"
                  "   --source-disk-snapshot-id <snapshot_ID> \\\n"
                  "   --source-storage-bucket-name <bucket_name> \\\n"
                  "   --source-storage-object-name <object_name> \\\n"
                  "   --image-family <image_family_name> \\\n"
                  "   --description <image_description> \\\n"
                  "   --image-family-human-readable <image_family_description> \\\n"
                  "   --recommended-platforms \"<platform_1>,<platform_2>,...\" \\\n"
                  "   --unsupported-platforms \"<platform>=<description>\"\n"
                  "```"),
      WithExample("Update",
                  "**Update an image**\n"
                  "```\n"
                  "tarvix compute image update computeimage-e***\n"
                  "```"),
      WithExample("Delete",
                  "**Delete an image**\n"
                  "```\n"
                  "tarvix compute image delete computeimage-e***\n"
                  "```"),
      WithExample("ListPublic",
                  "**List public images in a region**\n"
                  "```\n"
                  "tarvix compute image list-public --region <region>\n"
                  "```"),
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
